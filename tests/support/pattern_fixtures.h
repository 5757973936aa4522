// Hand-made face-centred cubic pattern along [0 0 1] and its state, for the display tests.
#pragma once

#include "form_builder.h"
#include "physics/diffraction_result.h"
#include "session/parameter_state.h"

namespace orlenta::test {

// Spot spacing of a cubic cell with a = 0.4 nm at 200 kV and a camera constant of 1 m, mm:
// wavelength / a x 1000.
inline constexpr double cubic_f_spacing_mm = 6.269837;

// The zero layer of a face-centred cubic crystal seen along [0 0 1], hand-made: spots at
// (h, k) x spacing for h, k in -n..n and l = 0, weight 1, in grid order. With l = 0 a
// reflection is allowed when h and k are both even and extinct otherwise.
inline Diffraction_Result cubic_f_001(int n, double spacing_mm = cubic_f_spacing_mm) {
  Diffraction_Result result;
  result.hkl_order = n;
  result.rec_const_ave = spacing_mm / 1000.0;  // a camera constant of 1 m
  for (int h = -n; h <= n; ++h) {
    for (int k = -n; k <= n; ++k) {
      const Grid_Position position{h + n, k + n, n};
      const Spot spot{h * spacing_mm, k * spacing_mm, 1.0};
      result.indices_all.push_back(position);
      result.diff_spot_all.push_back(spot);
      const bool allowed = (h % 2 == 0) && (k % 2 == 0);
      (allowed ? result.indices : result.indices_ext).push_back(position);
      (allowed ? result.diff_spot : result.diff_spot_ext).push_back(spot);
    }
  }
  return result;
}

// The form record of face-centred cubic a = 0.4 nm along [0 0 1] at 200 kV, every display
// switch on.
inline Parameter_State cubic_f_state() {
  Parameter_State state =
      form_for(request().cubic(0.4, lattice_code::face_centred).zone(0, 0, 1).voltage(200));
  state.midx = 1;
  state.gl = 1;
  state.extinct = 1;
  return state;
}

}  // namespace orlenta::test
