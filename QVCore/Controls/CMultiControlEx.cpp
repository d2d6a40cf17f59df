/*
 * Keeps the values in parallel arrays, one slot per value, reached directly by index or by tag
 * through findIndex. With an unknown tag a setter does nothing and a getter returns 0; the indexed
 * calls do not check their index. Redrawing rests on comparing values with old values: isDirty
 * looks for a difference, setDirty(false) removes it by copying, and setDirty(true) forces one in
 * each slot.
 */
#include "CMultiControlEx.h"

#include <cmath>
#include <cstring>

namespace Quenvale {
namespace GUI {

using namespace VSTGUI;

// count_ is declared before the vectors and so is initialised first, which lets it size them; a
// negative count becomes 0. Values start at 0 and old values at 1, so a new control with at least
// one slot is dirty until setDirty(false).
CMultiControlEx::CMultiControlEx(const CRect& size, CControlListener* listener, int tag, int count,
                                 const int* tags, CBitmap* background)
    : CControl(size, listener, tag, background),
      count_(count > 0 ? count : 0),
      tags_(static_cast<size_t>(count_), 0),
      oldValues_(static_cast<size_t>(count_), 1.f),
      defaultValues_(static_cast<size_t>(count_), 0.5f),
      values_(static_cast<size_t>(count_), 0.f),
      minValues_(static_cast<size_t>(count_), 0.f),
      maxValues_(static_cast<size_t>(count_), 1.f) {
  if (tags)
    for (int32_t i = 0; i < count_; ++i) tags_[static_cast<size_t>(i)] = tags[i];
  setWantsFocus(true);
}

// With the tags 5, 7, 5, tag 5 reaches slot 0, and slot 2 can be reached only by index.
int CMultiControlEx::findIndex(int tag) const {
  for (int32_t i = 0; i < count_; ++i)
    if (tags_[static_cast<size_t>(i)] == tag) return i;
  return -1;
}

// Stores the value as given, even outside the slot's bounds; bounceValueTagged is the separate
// step that clamps it.
void CMultiControlEx::setValueTagged(int tag, float value) {
  const int i = findIndex(tag);
  if (i >= 0) values_[static_cast<size_t>(i)] = value;
}

// The index must lie between 0 and count_ - 1, since the vector access is unchecked.
void CMultiControlEx::setValueIndexed(int index, float value) { values_[static_cast<size_t>(index)] = value; }

float CMultiControlEx::getValueTagged(int tag) {
  const int i = findIndex(tag);
  // 0 can also be a real value; a caller who must tell the two apart can ask findIndex for -1.
  return i >= 0 ? values_[static_cast<size_t>(i)] : 0.f;
}

float CMultiControlEx::getValueIndexed(int index) { return values_[static_cast<size_t>(index)]; }

void CMultiControlEx::setMinTagged(int tag, float value) {
  const int i = findIndex(tag);
  if (i >= 0) minValues_[static_cast<size_t>(i)] = value;
}

float CMultiControlEx::getMinTagged(int tag) {
  const int i = findIndex(tag);
  return i >= 0 ? minValues_[static_cast<size_t>(i)] : 0.f;
}

void CMultiControlEx::setMaxTagged(int tag, float value) {
  const int i = findIndex(tag);
  if (i >= 0) maxValues_[static_cast<size_t>(i)] = value;
}

float CMultiControlEx::getMaxTagged(int tag) {
  const int i = findIndex(tag);
  return i >= 0 ? maxValues_[static_cast<size_t>(i)] : 0.f;
}

void CMultiControlEx::setOldValueTagged(int tag, float value) {
  const int i = findIndex(tag);
  if (i >= 0) oldValues_[static_cast<size_t>(i)] = value;
}

float CMultiControlEx::getOldValueTagged(int tag) {
  const int i = findIndex(tag);
  return i >= 0 ? oldValues_[static_cast<size_t>(i)] : 0.f;
}

void CMultiControlEx::setDefaultValueTagged(int tag, float value) {
  const int i = findIndex(tag);
  if (i >= 0) defaultValues_[static_cast<size_t>(i)] = value;
}

float CMultiControlEx::getDefaultValueTagged(int tag) {
  const int i = findIndex(tag);
  return i >= 0 ? defaultValues_[static_cast<size_t>(i)] : 0.f;
}

void CMultiControlEx::setTagTagged(long tag, long newTag) {
  const int i = findIndex(static_cast<int>(tag));
  if (i >= 0) tags_[static_cast<size_t>(i)] = static_cast<int>(newTag);
}

void CMultiControlEx::setTagIndexed(long index, long tag) { tags_[static_cast<size_t>(index)] = static_cast<int>(tag); }

int CMultiControlEx::getTagIndexed(long index) { return tags_[static_cast<size_t>(index)]; }

// Points into the control's own array, so it must not be used after the control is gone.
const int* CMultiControlEx::getTags() { return tags_.data(); }

int CMultiControlEx::getNumControls() { return count_; }

void CMultiControlEx::bounceValueTagged(int tag) {
  const int i = findIndex(tag);
  if (i < 0) return;
  float& v = values_[static_cast<size_t>(i)];
  // With bounds 0 and 1, a value of 1.2 becomes 1 and -0.3 becomes 0. A NaN fails both comparisons
  // and stays as it is.
  if (v > maxValues_[static_cast<size_t>(i)])
    v = maxValues_[static_cast<size_t>(i)];
  else if (v < minValues_[static_cast<size_t>(i)])
    v = minValues_[static_cast<size_t>(i)];
}

bool CMultiControlEx::isTypeOf(const char* type) const {
  return (type && std::strcmp(type, "CMultiControlEx") == 0) || CControl::isTypeOf(type);
}

void CMultiControlEx::draw(CDrawContext*) {}

bool CMultiControlEx::isDirty() const {
  if (CControl::isDirty()) return true;
  for (int32_t i = 0; i < count_; ++i) {
    const float v = values_[static_cast<size_t>(i)];
    // A NaN never equals its old value, so such a slot keeps the control dirty even after
    // setDirty(false).
    if (std::isnan(v) || v != oldValues_[static_cast<size_t>(i)]) return true;
  }
  return false;
}

void CMultiControlEx::setDirty(bool dirty) {
  CControl::setDirty(dirty);
  for (int32_t i = 0; i < count_; ++i) {
    const float v = values_[static_cast<size_t>(i)];
    // The forced old value must differ from the current one: a value of 0.4 gets -1, while a value
    // of -1 gets 0.
    oldValues_[static_cast<size_t>(i)] = dirty ? (v != -1.f ? -1.f : 0.f) : v;
  }
}

}  // namespace GUI
}  // namespace Quenvale
