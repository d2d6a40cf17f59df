#pragma once

#include <cmath>

namespace Quenvale {

// Maps a plain value between the bounds passed in (min, max) onto the
// policy's normalized range (0 to 1 in use) and back.
template <typename T>
class CVstScalingBase {
 public:
  virtual ~CVstScalingBase() = default;
  virtual void SetMin(T normalizedMin) { m_NormMin = normalizedMin; }
  virtual void SetMax(T normalizedMax) { m_NormMax = normalizedMax; }
  virtual T ScaleFromNormalized(T normalized, T min, T max) const = 0;
  virtual T ScaleToNormalized(T value, T min, T max) const = 0;
  virtual T GetMin() const { return m_NormMin; }
  virtual T GetMax() const { return m_NormMax; }

 protected:
  CVstScalingBase() = default;
  CVstScalingBase(CVstScalingBase const&) = default;
  CVstScalingBase& operator=(CVstScalingBase const&) = default;

  T Clamp(T n) const {
    if (n < m_NormMin) return m_NormMin;
    if (n > m_NormMax) return m_NormMax;
    return n;
  }

  T m_NormMin = T(0);
  T m_NormMax = T(1);
};

// Straight line.
template <typename T>
class CVstScalingLinear : public CVstScalingBase<T> {
 public:
  T ScaleFromNormalized(T n, T min, T max) const override {
    T const width = this->m_NormMax - this->m_NormMin;
    if (width == T(0)) return T(0);
    return (max - min) * ((this->Clamp(n) - this->m_NormMin) / width) + min;
  }
  T ScaleToNormalized(T v, T min, T max) const override {
    T const range = max - min;
    if (range == T(0)) return T(0);
    return (this->m_NormMax - this->m_NormMin) * ((v - min) / range) + this->m_NormMin;
  }
};

// Straight line, result made a whole number (halves going up).
template <typename T>
class CVstScalingLinearInteger : public CVstScalingLinear<T> {
 public:
  T ScaleFromNormalized(T n, T min, T max) const override {
    if (this->m_NormMax - this->m_NormMin == T(0)) return T(0);
    return std::trunc(CVstScalingLinear<T>::ScaleFromNormalized(n, min, max) + T(0.5));
  }
};

// Square law: fine resolution at the low end. The normalized range only clamps.
template <typename T>
class CVstScalingSquare : public CVstScalingBase<T> {
 public:
  T ScaleFromNormalized(T n, T min, T max) const override {
    T const c = this->Clamp(n);
    return c * c * (max - min) + min;
  }
  T ScaleToNormalized(T v, T min, T max) const override {
    T const range = max - min;
    if (range == T(0)) return T(0);
    T const q = (v - min) / range;
    return q > T(0) ? std::sqrt(q) : T(0);  // below min: position 0
  }
};

// Power law with a settable exponent; inputs beyond 1 extrapolate.
template <typename T>
class CVstScalingPow : public CVstScalingBase<T> {
 public:
  explicit CVstScalingPow(T exponent = T(2)) : m_Exponent(exponent) {}

  T ScaleFromNormalized(T n, T min, T max) const override {
    if (!(n > T(0))) return min;  // a negative position stays at min
    T const range = max - min;
    return static_cast<T>(static_cast<double>(min) +
                          std::pow(static_cast<double>(n), static_cast<double>(m_Exponent)) *
                              static_cast<double>(range));
  }
  T ScaleToNormalized(T v, T min, T max) const override {
    T const range = max - min;
    if (range == T(0)) return T(0);
    T const q = (v - min) / range;
    if (!(q > T(0))) return T(0);  // below min: position 0
    T const r = T(1) / m_Exponent;
    return static_cast<T>(std::pow(static_cast<double>(q), static_cast<double>(r)));
  }

  T m_Exponent;
};

// Ratio curve from min (below 1) at the bottom through exactly 1 at the
// middle to max (above 1) at the top, with a flat zone at 1.
template <typename T>
class CVstScaling_NRV_Ratio : public CVstScalingBase<T> {
 public:
  T ScaleFromNormalized(T n, T min, T max) const override {
    T const R = max - min;
    T const h = Half();
    T const h2 = h * h;
    if (h2 == T(0)) return min;
    T const k = -(h2 * R + min - T(1));
    T const x = this->Clamp(n);
    T const t = x < h ? x * x : (T(1) - x) * (T(1) - x);
    T v = x * x * R + min + t * k / h2;
    double const dv = static_cast<double>(v);
    if (dv > 0.99 && dv < 1.01) v = T(1);
    return v;
  }
  T ScaleToNormalized(T v, T min, T max) const override {
    T const R = max - min;
    if (R == T(0)) return T(0);
    T const h = Half();
    T const h2 = h * h;
    if (h2 == T(0)) return T(0);
    T const k = -(h2 * R + min - T(1));
    T const A = (R * h2 + k) / h2;
    if (A == T(0)) return T(0);
    if (v < T(1)) {
      T const q = (v - min) / A;
      return q > T(0) ? std::sqrt(q) : T(0);
    }
    T const B = T(-2) * k / h2;
    T const C = k / h2 + min - v;
    T const halfB = T(0.5) * B;
    T const disc = halfB * halfB - C * A;
    return (T(-0.5) * B + std::sqrt(disc > T(0) ? disc : T(0))) / A;
  }

 private:
  T Half() const { return (this->m_NormMax - this->m_NormMin) * T(0.5); }
};

}  // namespace Quenvale
