/*
 * Keeps parameters in a map by tag and forwards calls to them. The map holds raw pointers that it
 * owns: AddParameter takes them over, DeleteMapMembers deletes them, and copying a preset clones
 * each one. Two counters for host and internal parameters change together with the map. The
 * forwarding calls look the tag up with Find and give a neutral result when it is missing, while
 * GetParameter throws.
 */
#include "CPreset.h"

#include <memory>
#include <stdexcept>

#include "TextCut.h"

namespace Quenvale {

namespace {
// The type behind a missing tag is unknown, so callers get a zero with a valid int code.
AutoType IntZero() { return AutoType::MakeInt(0); }
}  // namespace

CPreset::CPreset(std::string const& name) : m_Name(CutText(name, kPresetNameLimit)) {}

// The assignment works on an empty map here. If a Clone throws, the destructor of this object does
// not run, but the clones made so far belong to the local copy, which deletes them.
CPreset::CPreset(CPreset const& other) : m_Name(other.m_Name) { *this = other; }

CPreset& CPreset::operator=(CPreset const& other) {
  if (this == &other) return *this;
  // Build the copy aside so that a failure part-way leaves this program as it was.
  CPreset copy(other.m_Name);
  // Adding through AddParameter also builds up the counters that are taken over below.
  for (auto const& entry : other.m_Parameters) copy.AddParameter(entry.second->Clone());
  // The old parameters go only once all clones exist; pointers obtained from GetParameter before
  // are invalid from here on. The map must be empty before the swap, because the local copy
  // deletes whatever it receives.
  DeleteMapMembers();
  m_Parameters.swap(copy.m_Parameters);
  m_NumHost = copy.m_NumHost;
  m_NumInternal = copy.m_NumInternal;
  m_Name = other.m_Name;
  return *this;
}

CPreset::~CPreset() { DeleteMapMembers(); }

void CPreset::AddParameter(IParameter* p) {
  if (p == nullptr) return;
  // Deletes p on an early return for a taken tag, and also if emplace throws. Ownership is
  // released only once the map holds the pointer.
  std::unique_ptr<IParameter> owned(p);
  long const tag = p->GetTag();
  auto const found = m_Parameters.find(tag);
  if (found != m_Parameters.end()) {
    if (found->second == p) owned.release();  // already ours
    return;
  }
  m_Parameters.emplace(tag, p);
  owned.release();
  int const attribute = p->GetAttribute();
  // The flags are tested as separate bits, so an attribute with both set (3) counts in both
  // totals.
  if (attribute & kParaAttribHost) ++m_NumHost;
  if (attribute & kParaAttribInternal) ++m_NumInternal;
}

void CPreset::DeleteMapMembers() {
  for (auto& entry : m_Parameters) delete entry.second;
  // The pointers are dangling after the loop, so the map is cleared at once; with the counters at
  // zero the preset can be filled again.
  m_Parameters.clear();
  m_NumHost = 0;
  m_NumInternal = 0;
}

CPreset* CPreset::Clone() const { return new CPreset(*this); }

CPreset* CPreset::Clone(std::string const& name) const {
  // Holds the copy until the name is set, so an exception there does not leak it. The caller owns
  // the result.
  std::unique_ptr<CPreset> copy(new CPreset(*this));
  copy->SetPresetName(name);
  return copy.release();
}

void CPreset::SetPresetName(std::string const& name) { m_Name = CutText(name, kPresetNameLimit); }

IParameter* CPreset::Find(long tag) const {
  auto const found = m_Parameters.find(tag);
  return found != m_Parameters.end() ? found->second : nullptr;
}

IParameter* CPreset::GetParameter(long tag) {
  IParameter* p = Find(tag);
  if (p == nullptr) throw std::out_of_range("Out of Range in \"CPreset::GetParameter\"");
  return p;
}

IParameter const* CPreset::GetParameter(long tag) const {
  // Shares the lookup and the exception with the other overload, which changes nothing in the
  // preset, so casting away const has no effect on it.
  return const_cast<CPreset*>(this)->GetParameter(tag);
}

AutoType CPreset::GetData(long tag) const {
  IParameter* p = Find(tag);
  return p ? p->GetData() : IntZero();
}

void CPreset::SetData(long tag, AutoType value) {
  if (IParameter* p = Find(tag)) p->SetData(value);
}

void CPreset::SetNormalized(long tag, float normalized) {
  if (IParameter* p = Find(tag)) p->SetNormalized(normalized);
}

bool CPreset::SetFromDisplay(long tag, std::string const& text) {
  IParameter* p = Find(tag);
  return p ? p->SetFromDisplay(text) : false;
}

AutoType CPreset::GetDataMin(long tag) const {
  IParameter* p = Find(tag);
  return p ? p->GetDataMin() : IntZero();
}

AutoType CPreset::GetDataMax(long tag) const {
  IParameter* p = Find(tag);
  return p ? p->GetDataMax() : IntZero();
}

AutoType CPreset::GetDataDefault(long tag) const {
  IParameter* p = Find(tag);
  return p ? p->GetDataDefault() : IntZero();
}

float CPreset::GetNormalized(long tag) const {
  IParameter* p = Find(tag);
  // 0 is also a valid normalized value, so the result alone does not tell a missing tag from a
  // parameter at its minimum.
  return p ? p->GetNormalized() : 0.0f;
}

float CPreset::GetNormalizedFromData(long tag, AutoType const& value) const {
  IParameter* p = Find(tag);
  return p ? p->GetNormalizedFromData(value) : 0.0f;
}

std::string CPreset::GetName(long tag) const {
  IParameter* p = Find(tag);
  return p ? p->GetName() : std::string();
}

std::string CPreset::GetLabel(long tag) const {
  IParameter* p = Find(tag);
  return p ? p->GetLabel() : std::string();
}

std::string CPreset::GetDisplay(long tag) const {
  IParameter* p = Find(tag);
  return p ? p->GetDisplay() : std::string();
}

std::string CPreset::GetDisplayAndLabel(long tag, std::string const& separator) const {
  IParameter* p = Find(tag);
  return p ? p->GetDisplayAndLabel(separator) : std::string();
}

std::string CPreset::GetDisplayFromData(long tag, AutoType const& value) const {
  IParameter* p = Find(tag);
  return p ? p->GetDisplayFromData(value) : std::string();
}

bool CPreset::GetDataFromDisplay(long tag, std::string const& text, AutoType* out) {
  IParameter* p = Find(tag);
  // With a missing tag *out stays unwritten, so the caller must test the result before reading it.
  return p ? p->GetDataFromDisplay(text, out) : false;
}

}  // namespace Quenvale
