// The delay line's set-up: its buffer.
#include "Delay.h"

template <typename T>
CDelay<T>::CDelay(long capacity_) : buffer(nullptr), position(nullptr), delay(0), capacity(0) {
  // At least one element, as DoDelay reads and writes the one under the position even at a delay
  // of 0.
  if (capacity_ < 1) capacity_ = 1;
  buffer = new T[capacity_]();
  position = buffer;
  delay = capacity_;
  capacity = capacity_;
}

template <typename T>
CDelay<T>::~CDelay() {
  delete[] buffer;
}

template class CDelay<float>;
template class CDelay<double>;
