#pragma once

#include <iosfwd>
#include <string>

#include "AutoType.h"

namespace Quenvale {

// Flags of a parameter: the host sees it (and counts it), or it is internal.
enum EParaAttrib : int {
  kParaAttribNone = 0,
  kParaAttribHost = 1,
  kParaAttribInternal = 2,
};

// One typed setting: tag, name, unit label, value with bounds, default and
// previous value, and attribute. Plain values travel as AutoType (code 3 for
// int parameters, 7 for float ones); normalized values lie in 0..1.
class IParameter {
 public:
  virtual ~IParameter() = default;
  virtual IParameter* Clone() const = 0;
  virtual AutoType GetData() const = 0;
  virtual void SetData(AutoType const& value) = 0;
  virtual AutoType GetDataMin() const = 0;
  virtual void SetDataMin(AutoType const& value) = 0;
  virtual AutoType GetDataMax() const = 0;
  virtual void SetDataMax(AutoType const& value) = 0;
  virtual AutoType GetDataPrevious() const = 0;
  virtual void SetDataPrevious(AutoType const& value) = 0;
  virtual AutoType GetDataDefault() const = 0;
  virtual void SetDataDefault(AutoType const& value) = 0;
  virtual float GetNormalized() const = 0;
  virtual float GetNormalizedFromData(AutoType const& value) const = 0;
  virtual void SetNormalized(float normalized) = 0;
  virtual std::string GetDisplay() const = 0;
  virtual std::string GetDisplayAndLabel(std::string const& separator) const = 0;
  virtual std::string GetDisplayFromData(AutoType const& value) const = 0;
  virtual bool SetFromDisplay(std::string const& text) = 0;
  virtual bool GetDataFromDisplay(std::string const& text, AutoType* out) = 0;
  virtual std::string const& GetName() const = 0;
  virtual void SetName(std::string const& name) = 0;
  virtual long GetTag() const = 0;
  virtual void SetTag(long tag) = 0;
  virtual std::string const& GetLabel() const = 0;
  virtual void SetLabel(std::string const& label) = 0;
  virtual EParaAttrib const& GetAttribute() const = 0;
  virtual void SetAttribute(EParaAttrib const& attribute) = 0;
  virtual std::ostream& put(std::ostream& os) const = 0;
  virtual std::istream& get(std::istream& is) = 0;

 protected:
  IParameter() = default;
  IParameter(IParameter const&) = default;
  IParameter& operator=(IParameter const&) = default;
};

}  // namespace Quenvale
