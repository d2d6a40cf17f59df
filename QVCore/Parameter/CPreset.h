#pragma once

#include <map>
#include <string>

#include "AutoType.h"
#include "IParameter.h"

namespace Quenvale {

// One program: its parameters by tag (owned) and its name.
class CPreset {
 public:
  using ParameterMap = std::map<long, IParameter*>;

  explicit CPreset(std::string const& name);
  CPreset(CPreset const& other);
  CPreset& operator=(CPreset const& other);
  ~CPreset();

  // Takes ownership of p. A tag already held keeps its parameter and p is
  // deleted (unless p is the very parameter held); null is ignored.
  void AddParameter(IParameter* p);
  void DeleteMapMembers();

  CPreset* Clone() const;
  CPreset* Clone(std::string const& name) const;

  // Names hold at most 512 characters.
  void SetPresetName(std::string const& name);
  std::string const& GetPresetName() const { return m_Name; }

  // The parameter held under tag (still owned by the program); throws
  // std::out_of_range for a tag not held.
  IParameter* GetParameter(long tag);
  IParameter const* GetParameter(long tag) const;

  // Ascending by tag.
  ParameterMap const& GetParameterMap() const { return m_Parameters; }
  long GetNumHostParameters() const { return m_NumHost; }
  long GetNumInternalParameters() const { return m_NumInternal; }

  // Forwarding by tag; a tag not held gives the neutral result (int 0,
  // 0, false or an empty text) and changes nothing.
  AutoType GetData(long tag) const;
  void SetData(long tag, AutoType value);
  void SetNormalized(long tag, float normalized);
  bool SetFromDisplay(long tag, std::string const& text);
  AutoType GetDataMin(long tag) const;
  AutoType GetDataMax(long tag) const;
  AutoType GetDataDefault(long tag) const;
  float GetNormalized(long tag) const;
  float GetNormalizedFromData(long tag, AutoType const& value) const;
  std::string GetName(long tag) const;
  std::string GetLabel(long tag) const;
  std::string GetDisplay(long tag) const;
  std::string GetDisplayAndLabel(long tag, std::string const& separator) const;
  std::string GetDisplayFromData(long tag, AutoType const& value) const;
  bool GetDataFromDisplay(long tag, std::string const& text, AutoType* out);

 private:
  IParameter* Find(long tag) const;

  ParameterMap m_Parameters;
  std::string m_Name;
  long m_NumHost = 0;
  long m_NumInternal = 0;
};

}  // namespace Quenvale
