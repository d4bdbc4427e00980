#pragma once
// An RGBA colour with components from 0 to 1.

namespace kit {

struct Color {
  double red = 0;
  double green = 0;
  double blue = 0;
  double alpha = 0;

  // Components from 0 to 255, alpha from 0 to 1 (the app writes RGB(255,110,39)).
  static Color fromRGB(double r, double g, double b, double a = 1) {
    return {r / 255.0, g / 255.0, b / 255.0, a};
  }
  static Color fromWhite(double white, double a = 1) { return {white, white, white, a}; }

  static Color white() { return {1, 1, 1, 1}; }
  static Color black() { return {0, 0, 0, 1}; }
  static Color clear() { return {0, 0, 0, 0}; }
  static Color gray() { return {0.5, 0.5, 0.5, 1}; }
  static Color lightGray() { return {2.0 / 3, 2.0 / 3, 2.0 / 3, 1}; }
  static Color darkGray() { return {1.0 / 3, 1.0 / 3, 1.0 / 3, 1}; }
  static Color orange() { return {1, 0.5, 0, 1}; }

  Color withAlpha(double a) const { return {red, green, blue, a}; }
  bool isClear() const { return alpha <= 0; }
  // Linear blend from `this` (f = 0) to `to` (f = 1).
  Color interpolate(const Color& to, double f) const {
    return {red + (to.red - red) * f, green + (to.green - green) * f, blue + (to.blue - blue) * f,
            alpha + (to.alpha - alpha) * f};
  }

  friend bool operator==(const Color&, const Color&) = default;
};

}  // namespace kit
