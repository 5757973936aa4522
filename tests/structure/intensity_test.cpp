// Structure factors of published structures against sums written out in the test: the atoms of
// each cell listed by hand from the Wyckoff positions of International Tables A, the electron
// scattering factors evaluated here from gemmi's Gaussian coefficients, the reciprocal metric
// from the inverse of the direct one.
#include <gtest/gtest.h>
#include <gemmi/c4322.hpp>

#include <array>
#include <cmath>
#include <complex>
#include <functional>
#include <iomanip>
#include <numbers>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "approx.h"
#include "structure/read_cif.h"
#include "structure/structure_factor.h"
#include "structure_fixtures.h"
#include "table_rows.h"

namespace orlenta {
namespace {

using ::orlenta::PrintTo;
using test::near;

constexpr double pi = std::numbers::pi;
// Scattering factors are lengths, so the hand sums in angstrom are divided by this before they
// meet the model, which answers in nm.
constexpr double angstrom_per_nm = 10;
using Vector = std::array<double, 3>;
using Matrix = std::array<std::array<double, 3>, 3>;

// Cell in angstrom and degrees, as the files give it.
struct Hand_Cell {
  double a, b, c, alpha, beta, gamma;
};

// Builds the metric tensor g_ij = a_i . a_j and inverts it by cofactors, in 1/angstrom^2. The
// diagonal of the result holds a*^2, b*^2 and c*^2, which baddeleyite relies on. For the cubic
// 5.64 cell it is 1 / 31.8096 = 0.03144, with off-diagonal terms of rounding size because cos(90
// deg) is not exactly 0 in doubles.
Matrix inverse_metric(const Hand_Cell& cell) {
  const double ca = std::cos(cell.alpha * pi / 180);
  const double cb = std::cos(cell.beta * pi / 180);
  const double cg = std::cos(cell.gamma * pi / 180);
  const Matrix g{{{cell.a * cell.a, cell.a * cell.b * cg, cell.a * cell.c * cb},
                  {cell.a * cell.b * cg, cell.b * cell.b, cell.b * cell.c * ca},
                  {cell.a * cell.c * cb, cell.b * cell.c * ca, cell.c * cell.c}}};
  const double det = g[0][0] * (g[1][1] * g[2][2] - g[1][2] * g[2][1]) -
                     g[0][1] * (g[1][0] * g[2][2] - g[1][2] * g[2][0]) +
                     g[0][2] * (g[1][0] * g[2][1] - g[1][1] * g[2][0]);
  Matrix inv{};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      // The cyclic indices carry the cofactor signs, and taking rows from j and columns from i
      // transposes. For i = 0, j = 1 this gives (g[2][1] g[0][2] - g[2][2] g[0][1]) / det, so no
      // explicit minus is needed.
      const int i1 = (j + 1) % 3, i2 = (j + 2) % 3, j1 = (i + 1) % 3, j2 = (i + 2) % 3;
      inv[i][j] = (g[i1][j1] * g[i2][j2] - g[i1][j2] * g[i2][j1]) / det;
    }
  }
  return inv;
}

// (sin(theta) / lambda)^2 in 1/angstrom^2.
double s_squared(const Hand_Cell& cell, int h, int k, int l) {
  const Matrix g = inverse_metric(cell);
  const std::array<double, 3> m{static_cast<double>(h), static_cast<double>(k),
                                static_cast<double>(l)};
  double q = 0;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      q += m[i] * g[i][j] * m[j];
    }
  }
  // q is 1/d^2 and sin(theta) / lambda is 1/(2d), hence the quarter: (2 0 0) at a = 5.64 gives q =
  // 4 / 31.8096 = 0.1257 and s^2 = 0.0314.
  return q / 4;
}

// f_e in angstrom from the five Gaussians of table 4.3.2.2.
double f_electron(gemmi::El element, double s2) {
  // Looked up by element alone, so a charge plays no part: the Na+ and Cl- of rock_salt_with are
  // compared with neutral atoms. At s2 = 0 the exponentials are 1 and f is the sum of the five
  // a(i).
  const auto& coef = gemmi::C4322<double>::get(element);
  double f = 0;
  for (int i = 0; i < 5; ++i) {
    f += coef.a(i) * std::exp(-coef.b(i) * s2);
  }
  return f;
}

struct Hand_Atom {
  Hand_Atom(gemmi::El el, Vector position, double u, std::optional<std::array<double, 6>> b = {})
      : element(el), x(position), u_iso(u), beta(b) {}
  gemmi::El element;
  Vector x;
  double u_iso;  // angstrom^2
  // 2 pi^2 U* of this image (11 22 33 12 13 23) when anisotropic.
  std::optional<std::array<double, 6>> beta;
};

// Returns atoms.size() * translations.size() atoms. Coordinates are not brought back into the
// cell: 0.5 + 0.5 stays 1.0, which leaves F unchanged because whole cells add multiples of 2 pi to
// the phase at integer h, k, l.
std::vector<Hand_Atom> translated(const std::vector<Hand_Atom>& atoms,
                                  const std::vector<Vector>& translations) {
  std::vector<Hand_Atom> all;
  for (const Vector& t : translations) {
    for (Hand_Atom atom : atoms) {
      for (int i = 0; i < 3; ++i) {
        atom.x[i] += t[i];
      }
      all.push_back(atom);
    }
  }
  return all;
}

// F in angstrom.
std::complex<double> hand_factor(const Hand_Cell& cell, const std::vector<Hand_Atom>& atoms, int h,
                                 int k, int l) {
  const double s2 = s_squared(cell, h, k, l);
  std::complex<double> sum = 0;
  for (const Hand_Atom& atom : atoms) {
    // 8 pi^2 U is B, so this is exp(-B s^2). It stands for atoms without beta; where beta is set,
    // it is replaced below and u_iso drops out.
    double t = std::exp(-8 * pi * pi * atom.u_iso * s2);
    if (atom.beta) {
      const auto& b = *atom.beta;
      // beta already contains 2 pi^2 and the reciprocal lengths, so it takes the bare indices and
      // not s2. The factor 2 counts the symmetric terms 21, 31 and 32.
      t = std::exp(-(b[0] * h * h + b[1] * k * k + b[2] * l * l +
                     2 * (b[3] * h * k + b[4] * h * l + b[5] * k * l)));
    }
    const double phase = 2 * pi * (h * atom.x[0] + k * atom.x[1] + l * atom.x[2]);
    sum += f_electron(atom.element, s2) * t * std::polar(1.0, phase);
  }
  return sum;
}

const std::vector<Vector> face_centring{{0, 0, 0}, {0, 0.5, 0.5}, {0.5, 0, 0.5}, {0.5, 0.5, 0}};
const std::vector<Vector> obverse_centring{
    {0, 0, 0}, {2.0 / 3, 1.0 / 3, 1.0 / 3}, {1.0 / 3, 2.0 / 3, 2.0 / 3}};
constexpr double eight_pi_squared = 8 * pi * pi;

std::vector<Hand_Atom> rock_salt() {
  return translated({{gemmi::El::Na, {0, 0, 0}, 1.60 / eight_pi_squared},
                     {gemmi::El::Cl, {0.5, 0.5, 0.5}, 1.20 / eight_pi_squared}},
                    face_centring);
}

std::vector<Hand_Atom> diamond() {
  return translated(
      {{gemmi::El::Si, {0, 0, 0}, 0.0059}, {gemmi::El::Si, {0.25, 0.25, 0.25}, 0.0059}},
      face_centring);
}

std::vector<Hand_Atom> hcp() {  // 2c of P 63/m m c
  const double x = 0.333333, y = 0.666667;
  return {{gemmi::El::Mg, {x, y, 0.25}, 0.015}, {gemmi::El::Mg, {-x, -y, 0.75}, 0.015}};
}

// Four Al and six O by three translations give 12 + 18 = 30 atoms. The oxygens at height 3/4 are
// the inverses of those at 1/4.
std::vector<Hand_Atom> corundum() {  // 12c and 18e of R -3 c on hexagonal axes
  const double z = 0.35216, x = 0.30624;
  const double u_al = 0.0030, u_o = 0.0034;
  return translated({{gemmi::El::Al, {0, 0, z}, u_al},
                     {gemmi::El::Al, {0, 0, -z + 0.5}, u_al},
                     {gemmi::El::Al, {0, 0, -z}, u_al},
                     {gemmi::El::Al, {0, 0, z + 0.5}, u_al},
                     {gemmi::El::O, {x, 0, 0.25}, u_o},
                     {gemmi::El::O, {0, x, 0.25}, u_o},
                     {gemmi::El::O, {-x, -x, 0.25}, u_o},
                     {gemmi::El::O, {-x, 0, 0.75}, u_o},
                     {gemmi::El::O, {0, -x, 0.75}, u_o},
                     {gemmi::El::O, {x, x, 0.75}, u_o}},
                    obverse_centring);
}

std::vector<Hand_Atom> rutile() {  // 2a and 4f of P 42/m n m
  const double x = 0.30478;
  return {{gemmi::El::Ti, {0, 0, 0}, 0.0066},
          {gemmi::El::Ti, {0.5, 0.5, 0.5}, 0.0066},
          {gemmi::El::O, {x, x, 0}, 0.0071},
          {gemmi::El::O, {-x, -x, 0}, 0.0071},
          {gemmi::El::O, {-x + 0.5, x + 0.5, 0.5}, 0.0071},
          {gemmi::El::O, {x + 0.5, -x + 0.5, 0.5}, 0.0071}};
}

const Hand_Cell baddeleyite_cell{5.1505, 5.2116, 5.3173, 90, 99.23, 90};

std::vector<Hand_Atom> baddeleyite() {  // three sites on 4e of P 1 21/c 1; Zr anisotropic
  const Matrix inv = inverse_metric(baddeleyite_cell);
  // a*, b* and c* from the diagonal of the inverse metric. a* is 1 / (5.1505 sin(99.23 deg)) =
  // 0.1967 per angstrom and not 1/a, because the cell is oblique.
  const Vector reciprocal{std::sqrt(inv[0][0]), std::sqrt(inv[1][1]), std::sqrt(inv[2][2])};
  const std::array<double, 6> u{0.0040, 0.0055, 0.0050, 0.0004, 0.0009, -0.0006};
  // The 2-fold screw and the glide turn x and z (or y) over: U*12 and U*23 change sign.
  const auto beta = [&](bool turned) {
    // U*13 keeps its sign since x and z turn over together or not at all. The terms are 2 pi^2
    // a*_i a*_j U_ij, so beta_11 is 19.739 * 0.1967^2 * 0.0040, about 0.0031.
    const double sign = turned ? -1 : 1;
    const double f = 2 * pi * pi;
    return std::array<double, 6>{
        f * reciprocal[0] * reciprocal[0] * u[0], f * reciprocal[1] * reciprocal[1] * u[1],
        f * reciprocal[2] * reciprocal[2] * u[2], sign * f * reciprocal[0] * reciprocal[1] * u[3],
        f * reciprocal[0] * reciprocal[2] * u[4], sign * f * reciprocal[1] * reciprocal[2] * u[5]};
  };
  std::vector<Hand_Atom> atoms;
  const auto general = [&](gemmi::El element, Vector p, double u_iso, bool aniso) {
    // The flag marks the images whose tensor is turned. Inversion leaves a quadratic form as it
    // is, so the third image shares the beta of the first, and the fourth that of the second.
    const std::array<std::pair<Vector, bool>, 4> images{{
        {{p[0], p[1], p[2]}, false},
        {{-p[0], p[1] + 0.5, -p[2] + 0.5}, true},
        {{-p[0], -p[1], -p[2]}, false},
        {{p[0], -p[1] + 0.5, p[2] + 0.5}, true},
    }};
    for (const auto& [x, turned] : images) {
      Hand_Atom atom{element, x, u_iso, std::nullopt};
      if (aniso) {
        atom.beta = beta(turned);
      }
      atoms.push_back(atom);
    }
  };
  // Zr passes 0 for u_iso because its beta replaces it in hand_factor. Three sites with four
  // images make the 12 atoms of the cell.
  general(gemmi::El::Zr, {0.2754, 0.0395, 0.2083}, 0, true);
  general(gemmi::El::O, {0.0700, 0.3317, 0.3447}, 0.0060, false);
  general(gemmi::El::O, {0.4496, 0.7569, 0.4792}, 0.0060, false);
  return atoms;
}

struct Structure_Row {
  std::string name;
  std::string file;
  Hand_Cell cell;
  std::function<std::vector<Hand_Atom>()> atoms;
  // The file rounds 1/3 to six digits, and the cell keeps the first image of each atom: a
  // tolerance of the order of that rounding where it does.
  double rel_tol;
  double abs_tol;  // per nm of the summed scattering factors
};

class Structure_Factor_Table : public ::testing::TestWithParam<Structure_Row> {};

TEST_P(Structure_Factor_Table, matches_the_hand_expanded_sum) {
  const Structure_Row& row = GetParam();
  const Crystal_Structure structure = test::load_structure(row.file);
  const std::vector<Hand_Atom> atoms = row.atoms();
  ASSERT_EQ(structure.atoms.size(), atoms.size());
  const Structure_Factor_Model model = make_structure_factor_model(structure);
  constexpr int highest = 3;
  // The amplitude with all atoms in phase at s = 0, in nm. abs_tol is multiplied by it because an
  // absent reflection has an expected value near 0, where a relative tolerance allows next to
  // nothing.
  double scale = 0;
  for (const Hand_Atom& atom : atoms) {
    scale += f_electron(atom.element, 0) / angstrom_per_nm;
  }
  for (int h = -highest; h <= highest; ++h) {
    for (int k = -highest; k <= highest; ++k) {
      for (int l = -highest; l <= highest; ++l) {
        const double expected = std::abs(hand_factor(row.cell, atoms, h, k, l)) / angstrom_per_nm;
        EXPECT_TRUE(near(std::abs(model(h, k, l)), expected, row.rel_tol, row.abs_tol * scale))
            << h << " " << k << " " << l;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Published, Structure_Factor_Table,
    ::testing::Values(
        Structure_Row{
            "rock_salt", "nacl.cif", {5.64, 5.64, 5.64, 90, 90, 90}, rock_salt, 1e-10, 1e-12},
        Structure_Row{
            "silicon", "si.cif", {5.431, 5.431, 5.431, 90, 90, 90}, diamond, 1e-10, 1e-12},
        Structure_Row{"magnesium", "mg.cif", {3.209, 3.209, 5.211, 90, 90, 120}, hcp, 1e-4, 1e-5},
        Structure_Row{"corundum",
                      "corundum.cif",
                      {4.7589, 4.7589, 12.991, 90, 90, 120},
                      corundum,
                      1e-10,
                      1e-12},
        Structure_Row{
            "rutile", "rutile.cif", {4.5937, 4.5937, 2.9587, 90, 90, 90}, rutile, 1e-10, 1e-12},
        Structure_Row{"baddeleyite", "baddeleyite.cif", baddeleyite_cell, baddeleyite, 1e-10,
                      1e-12}),
    test::Row_Name{});

// The closed forms of the textbook: NaCl F(2 0 0) = 4 (f_Na + f_Cl), F(1 1 1) = 4 (f_Na - f_Cl),
// each with its Debye-Waller factor; silicon |F(1 1 1)| = 4 sqrt(2) f, F(2 2 0) = 8 f, and
// F(2 0 0) = F(2 2 2) = 0.
TEST(Structure_Factor, rock_salt_and_silicon_closed_forms) {
  const Structure_Factor_Model salt = make_structure_factor_model(test::load_structure("nacl.cif"));
  const auto weighted = [](gemmi::El element, double b, double s2) {
    return f_electron(element, s2) * std::exp(-b * s2) / angstrom_per_nm;
  };
  const double a = 5.64;
  // s^2 = (h^2 + k^2 + l^2) / (4 a^2) in a cubic cell: 4 / 127.2384 = 0.0314 for (2 0 0).
  const double s200 = 4.0 / (4 * a * a);
  const double s111 = 3.0 / (4 * a * a);
  const double f200 = 4 * (weighted(gemmi::El::Na, 1.6, s200) + weighted(gemmi::El::Cl, 1.2, s200));
  // Cl sits half a cell from Na along the three axes, so at (1 1 1) its phase is 3 pi and it
  // counts negative.
  const double f111 = 4 * (weighted(gemmi::El::Na, 1.6, s111) - weighted(gemmi::El::Cl, 1.2, s111));
  EXPECT_TRUE(near(std::abs(salt(2, 0, 0)), std::abs(f200), 1e-12));
  EXPECT_TRUE(near(std::abs(salt(1, 1, 1)), std::abs(f111), 1e-12));
  EXPECT_TRUE(near(std::norm(salt(1, 1, 1)) / std::norm(salt(2, 0, 0)), f111 * f111 / (f200 * f200),
                   1e-12));

  const Structure_Factor_Model si = make_structure_factor_model(test::load_structure("si.cif"));
  const double b = 8 * pi * pi * 0.0059;
  const double as = 5.431;
  const double s_111 = 3.0 / (4 * as * as);
  const double s_220 = 8.0 / (4 * as * as);
  // The atoms at 0 and 1/4 add as 1 + exp(3 pi i / 2) = 1 - i, of modulus sqrt(2), and the face
  // centring multiplies by 4. At (2 2 0) they are in phase and give 2 * 4 = 8.
  EXPECT_TRUE(
      near(std::abs(si(1, 1, 1)), 4 * std::sqrt(2.0) * weighted(gemmi::El::Si, b, s_111), 1e-12));
  EXPECT_TRUE(near(std::abs(si(2, 2, 0)), 8 * weighted(gemmi::El::Si, b, s_220), 1e-12));
  // The two atoms are in antiphase, with phase differences of pi here and 3 pi at (2 2 2). The
  // relative tolerance is 0, as it allows nothing around an expected 0; the absolute one takes up
  // the rounding.
  EXPECT_TRUE(near(std::abs(si(2, 0, 0)), 0, 0, 1e-12));
  EXPECT_TRUE(near(std::abs(si(2, 2, 2)), 0, 0, 1e-12));
}

// Rock salt with one Debye-Waller factor written three ways: B_iso, the aniso B tensor and the
// aniso beta tensor, beta_ii = 2 pi^2 a*^2 U = B a*^2 / 4. (4 4 0) is 4 (f_Na T_Na + f_Cl T_Cl)
// with T = exp(-B s^2) in each.
struct Thermal_Row {
  std::string name;
  std::string form;  // "B_iso", "B" or "beta"
};

class Rock_Salt_Displacement : public ::testing::TestWithParam<Thermal_Row> {};

// Writes no cell angles, so the expected values also rest on the reader taking them as 90 degrees.
// A form other than "B_iso" and "B" is scaled as beta.
std::string rock_salt_with(const std::string& form, double b_na, double b_cl, double a) {
  std::ostringstream text;
  // 17 digits bring a double back unchanged. The default of 6 would round values such as beta_11 =
  // 1.6 / 127.2384 of Na and spoil the comparison to 1e-12.
  text << std::setprecision(17);
  text << "data_NaCl\n_cell_length_a " << a << "\n_cell_length_b " << a << "\n_cell_length_c " << a
       << "\n_symmetry_space_group_name_H-M 'F m -3 m'\n"
       << "loop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n"
       << "_atom_site_fract_y\n_atom_site_fract_z\n";
  if (form == "B_iso") {
    text << "_atom_site_B_iso_or_equiv\nNa1 Na+ 0 0 0 " << b_na << "\nCl1 Cl- 0.5 0.5 0.5 " << b_cl
         << "\n";
    return text.str();
  }
  text << "Na1 Na+ 0 0 0\nCl1 Cl- 0.5 0.5 0.5\nloop_\n_atom_site_aniso_label\n";
  // This order fixes the order of the six values in the rows below: three diagonal terms, then
  // three zeros. The labels Na1 and Cl1 tie those rows to the atom loop.
  for (const char* index : {"11", "22", "33", "12", "13", "23"}) {
    text << "_atom_site_aniso_" << form << "_" << index << "\n";
  }
  const double a_star = 1 / a;
  const double scale = form == "B" ? 1 : a_star * a_star / 4;
  for (const auto& [label, b] : {std::pair{"Na1", b_na}, std::pair{"Cl1", b_cl}}) {
    const double diagonal = b * scale;
    text << label << " " << diagonal << " " << diagonal << " " << diagonal << " 0 0 0\n";
  }
  return text.str();
}

TEST_P(Rock_Salt_Displacement, damps_4_4_0_alike) {
  const double a = 5.64;
  const double b_na = 1.6;
  const double b_cl = 1.2;
  Result<Crystal_Structure> salt = read_cif_text(rock_salt_with(GetParam().form, b_na, b_cl, a));
  ASSERT_TRUE(salt.ok()) << salt.error();
  const Structure_Factor_Model model = make_structure_factor_model(*salt);
  // 32 / 127.2384 = 0.2515. (-4 0 4) has the same sum of squares and, by the cubic symmetry, the
  // same |F|.
  const double s2 = (4.0 * 4 + 4 * 4) / (4 * a * a);
  const double expected = 4 *
                          (f_electron(gemmi::El::Na, s2) * std::exp(-b_na * s2) +
                           f_electron(gemmi::El::Cl, s2) * std::exp(-b_cl * s2)) /
                          angstrom_per_nm;
  EXPECT_TRUE(near(std::abs(model(4, 4, 0)), expected, 1e-12));
  EXPECT_TRUE(near(std::abs(model(-4, 0, 4)), expected, 1e-12));
}

INSTANTIATE_TEST_SUITE_P(Forms, Rock_Salt_Displacement,
                         ::testing::Values(Thermal_Row{"b_iso", "B_iso"},
                                           Thermal_Row{"aniso_b", "B"},
                                           Thermal_Row{"aniso_beta", "beta"}),
                         test::Row_Name{});

// Typed cell constants change s, not the fractional coordinates.
TEST(Structure_Factor, follows_a_typed_cell) {
  const Crystal_Structure structure = test::load_structure("nacl.cif");
  // Unit_Cell is in nm and Hand_Cell in angstrom: 0.6 against 6.0. The structure itself keeps a =
  // 0.564, so a model that ignored the typed cell would evaluate the scattering factors at the
  // wrong s.
  const Structure_Factor_Model model =
      make_structure_factor_model(structure, Unit_Cell{0.6, 0.6, 0.6, 90, 90, 90});
  const Hand_Cell typed{6.0, 6.0, 6.0, 90, 90, 90};
  for (const auto& [h, k, l] : std::vector<std::array<int, 3>>{{2, 0, 0}, {1, 1, 1}, {4, 2, 0}}) {
    EXPECT_TRUE(near(std::abs(model(h, k, l)),
                     std::abs(hand_factor(typed, rock_salt(), h, k, l)) / angstrom_per_nm, 1e-10));
  }
  // Indices beyond the tabulated order take the direct phases.
  EXPECT_TRUE(near(std::abs(model(12, 0, 0)),
                   std::abs(hand_factor(typed, rock_salt(), 12, 0, 0)) / angstrom_per_nm, 1e-10));
}

}  // namespace
}  // namespace orlenta
