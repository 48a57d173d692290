/*
 * Supplies the label and starting values of each stitch style and brings stitch parameters into
 * their permitted ranges. A new set starts from the member defaults, and the style then overwrites
 * only the values it cares about, replacing the whole underlay. Validation is a separate step that
 * the style defaults do not call, so values set afterwards need it run again.
 */
#include "design/params.hpp"

#include <algorithm>
#include <cmath>

namespace design::params {

std::string_view style_label(Style s) {
  switch (s) {
    case Style::Run: return "Running stitch";
    case Style::Bean: return "Bean stitch";
    case Style::Zigzag: return "Zigzag";
    case Style::Satin: return "Satin";
    case Style::Tatami: return "Tatami fill";
    case Style::SatinFill: return "Satin fill";
    case Style::Contour: return "Contour fill";
    case Style::Guided: return "Curved fill";
    case Style::Motif: return "Motif fill";
    case Style::Stipple: return "Stipple";
    case Style::Applique: return "Applique";
  }
  // Reached only by a value outside the enumerators, such as a number cast to Style.
  return "";
}

namespace {

UnderlayLayer layer(UnderlayKind kind, double inset, double spacing, double angle, double stitch_len) {
  return UnderlayLayer{kind, inset, spacing, angle, stitch_len};
}

}  // namespace

void clamp_or(double& v, double lo, double hi, double replacement) {
  // Non-finite values are caught first because std::clamp would pass a NaN through. An infinity
  // also becomes the replacement, not the nearer bound. The caller must keep lo no greater than
  // hi.
  if (!std::isfinite(v)) {
    v = replacement;
    return;
  }
  v = std::clamp(v, lo, hi);
}

Params Params::for_style(Style s) {
  Params p;
  p.apply_style_defaults(s);
  return p;
}

void Params::apply_style_defaults(Style s) {
  // Clearing first keeps layers from piling up when styles are applied in turn; it also discards
  // layers added by hand.
  underlay.clear();
  switch (s) {
    case Style::Run:
    case Style::Bean:
    case Style::Applique:
      break;
    // Existing values are limited here, not replaced: a spacing of 0.4 rises to 0.8 while 1.2
    // stays, and a width of 3.5 drops to 3.0.
    case Style::Zigzag:
      // std::isnan guards: max/min would keep a NaN.
      spacing = std::isnan(spacing) ? 0.8 : std::max(spacing, 0.8);
      width = std::isnan(width) ? 3.0 : std::min(width, 3.0);
      break;
    case Style::Satin:
      spacing = 0.4;
      // The underlay depends on the width already set, which is kept. The base width of 3.5 gets
      // edge and zigzag layers, a width of 2 a single centre layer. Changing the width later does
      // not choose again.
      if (width >= 3.0) {
        underlay.push_back(layer(UnderlayKind::Edge, 0.4, 2.0, 0.0, 2.5));
        underlay.push_back(layer(UnderlayKind::Zigzag, 0.5, 2.0, 0.0, 2.5));
      } else {
        underlay.push_back(layer(UnderlayKind::Center, 0.0, 2.0, 0.0, 2.0));
      }
      break;
    case Style::Tatami:
    case Style::Guided:
      spacing = 0.45;
      stitch_len = 3.0;
      underlay.push_back(layer(UnderlayKind::Edge, 0.4, 2.0, 0.0, 2.5));
      underlay.push_back(layer(UnderlayKind::Fill, 0.5, 2.0, 90.0, 3.0));
      break;
    case Style::SatinFill:
      spacing = 0.4;
      underlay.push_back(layer(UnderlayKind::Edge, 0.25, 2.0, 0.0, 2.5));
      break;
    case Style::Contour:
      spacing = 0.6;
      stitch_len = 2.5;
      underlay.push_back(layer(UnderlayKind::Edge, 0.4, 2.0, 0.0, 2.5));
      break;
    case Style::Motif:
      spacing = 3.0;
      stitch_len = 2.0;
      break;
    case Style::Stipple:
      spacing = 2.0;
      stitch_len = 2.0;
      break;
  }
}

void Params::validate() {
  clamp_or(stitch_len, 0.3, 12.0, 2.5);
  clamp_or(width, 0.3, 15.0, 3.5);
  // An absent end width stays absent, so a line of constant width remains one.
  if (width_end) clamp_or(*width_end, 0.3, 15.0, 3.5);
  clamp_or(spacing, 0.1, 20.0, 0.4);
  clamp_or(pull_comp, 0.0, 2.0, 0.2);
  clamp_or(pull_pct, 0.0, 50.0, 0.0);
  clamp_or(max_len, 2.0, 12.1, 7.0);
  clamp_or(min_len, 0.0, 2.0, 0.3);
  clamp_or(angle, -360.0, 360.0, 45.0);
  clamp_or(row_shift, 0.0, 20.0, 0.0);
  clamp_or(overlap, 0.0, 3.0, 0.0);
  clamp_or(motif_scale, 1.0, 40.0, 4.0);
  if (gradient) {
    clamp_or(gradient->from, 0.15, 20.0, 0.4);
    clamp_or(gradient->to, 0.15, 20.0, 2.0);
  }
  clamp_or(applique.tack_inset, 0.0, 5.0, 0.6);
  clamp_or(applique.tack_width, 0.3, 6.0, 1.2);
  clamp_or(applique.cut_offset, -10.0, 10.0, 0.0);
  clamp_or(applique.cover_width, 0.5, 12.0, 3.0);
  clamp_or(applique.frame_out_mm, 0.0, 300.0, 60.0);
  for (UnderlayLayer& l : underlay) {
    clamp_or(l.inset, 0.0, 5.0, 0.4);
    clamp_or(l.spacing, 0.3, 10.0, 2.0);
    clamp_or(l.angle, -360.0, 360.0, 0.0);
    clamp_or(l.stitch_len, 0.5, 12.0, 2.5);
  }
  repeats = std::clamp<std::uint8_t>(repeats, 1, 9);
  // Setting the lowest bit makes an even count odd by rounding up: 4 becomes 5. As the upper limit
  // of 9 is odd, the result cannot pass it; 0 becomes 3 and 10 becomes 9.
  bean = static_cast<std::uint8_t>(std::clamp<std::uint8_t>(bean, 3, 9) | 1u);
}

}  // namespace design::params
