#include "crystal/laue_class.h"

#include <algorithm>
#include <string>

#include "crystal/crystal_catalogue.h"

namespace orlenta {
namespace {

using Matrix = std::array<std::array<int, 3>, 3>;

constexpr Index_Operation identity{{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}};
constexpr Index_Operation inversion{{{{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}}}};
// 2-fold about b: (h k l) -> (-h k -l).
constexpr Index_Operation two_fold_b{{{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}}};
// 2-fold about c: (h k l) -> (-h -k l).
constexpr Index_Operation two_fold_c{{{{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}}};
// 4-fold about c: (h k l) -> (-k h l).
constexpr Index_Operation four_fold_c{{{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}}};
// Mirror normal to a on an orthogonal cell, (h k l) -> (-h k l).
constexpr Index_Operation mirror_a{{{{-1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}};
// 3-fold about the body diagonal: (h k l) -> (k l h); on rhombohedral axes the 3-fold of the
// crystal, in a cubic cell one of its four.
constexpr Index_Operation three_fold_diagonal{{{{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}}};
// 2-fold about [1 -1 0] of rhombohedral axes: (h k l) -> (-k -h -l).
constexpr Index_Operation two_fold_rhombohedral{{{{0, -1, 0}, {-1, 0, 0}, {0, 0, -1}}}};
// 3-fold about c of hexagonal axes, cycling (h k i): (h k l) -> (k i l), i = -(h + k).
constexpr Index_Operation three_fold_c{{{{0, 1, 0}, {-1, -1, 0}, {0, 0, 1}}}};
// 2-fold about a1 of hexagonal axes: (h k l) -> (k h -l); it keeps -h + k + l a multiple of 3.
constexpr Index_Operation two_fold_a1{{{{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}}};
// 2-fold about a1 + 2 a2 (normal to a1): (h k l) -> (k h l).
constexpr Index_Operation two_fold_across_a1{{{{0, 1, 0}, {1, 0, 0}, {0, 0, 1}}}};

Index_Operation compose(const Index_Operation& first, const Index_Operation& second) {
  Index_Operation product;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      int sum = 0;
      for (int n = 0; n < 3; ++n) {
        sum += second.m[i][n] * first.m[n][j];
      }
      product.m[i][j] = sum;
    }
  }
  return product;
}

std::vector<Index_Operation> generated_by(std::initializer_list<Index_Operation> generators) {
  return group_closure(std::span<const Index_Operation>(generators.begin(), generators.size()))
      .value();
}

}  // namespace

Miller_Index apply(const Index_Operation& op, const Miller_Index& g) {
  const auto& m = op.m;
  return {m[0][0] * g.h + m[0][1] * g.k + m[0][2] * g.l,
          m[1][0] * g.h + m[1][1] * g.k + m[1][2] * g.l,
          m[2][0] * g.h + m[2][1] * g.k + m[2][2] * g.l};
}

std::string_view laue_symbol(Laue_Class laue) {
  switch (laue) {
    case Laue_Class::triclinic:
      return "-1";
    case Laue_Class::monoclinic:
      return "2/m";
    case Laue_Class::orthorhombic:
      return "mmm";
    case Laue_Class::tetragonal_low:
      return "4/m";
    case Laue_Class::tetragonal:
      return "4/mmm";
    case Laue_Class::trigonal_low:
    case Laue_Class::trigonal_low_rhombohedral:
      return "-3";
    case Laue_Class::trigonal_hexagonal_axes:
      return "-3m1";
    case Laue_Class::trigonal_rhombohedral:
      return "-3m";
    case Laue_Class::hexagonal_low:
      return "6/m";
    case Laue_Class::hexagonal:
      return "6/mmm";
    case Laue_Class::cubic_low:
      return "m-3";
    case Laue_Class::cubic:
      return "m-3m";
  }
  return "";
}

std::optional<Laue_Class> lattice_laue_class(Whole system_no, Whole bravais) {
  switch (system_no) {
    case system_code::triclinic:
      return Laue_Class::triclinic;
    case system_code::monoclinic:
      return Laue_Class::monoclinic;
    case system_code::orthorhombic:
      return Laue_Class::orthorhombic;
    case system_code::square:
      return Laue_Class::tetragonal;
    case system_code::trigonal:
      if (bravais == lattice_code::primitive) {
        return Laue_Class::trigonal_rhombohedral;
      }
      if (bravais == lattice_code::hexagonal_setting) {
        return Laue_Class::trigonal_hexagonal_axes;
      }
      return std::nullopt;
    case system_code::hexagonal:
      return Laue_Class::hexagonal;
    case system_code::cubic:
      return Laue_Class::cubic;
    default:
      return std::nullopt;
  }
}

std::vector<Index_Operation> laue_operations(Laue_Class laue) {
  switch (laue) {
    case Laue_Class::triclinic:
      return generated_by({inversion});
    case Laue_Class::monoclinic:
      return generated_by({inversion, two_fold_b});
    case Laue_Class::orthorhombic:
      return generated_by({inversion, two_fold_b, two_fold_c});
    case Laue_Class::tetragonal_low:
      return generated_by({inversion, four_fold_c});
    case Laue_Class::tetragonal:
      return generated_by({inversion, four_fold_c, mirror_a});
    case Laue_Class::trigonal_low:
      return generated_by({inversion, three_fold_c});
    case Laue_Class::trigonal_hexagonal_axes:
      return generated_by({inversion, three_fold_c, two_fold_a1});
    case Laue_Class::trigonal_low_rhombohedral:
      return generated_by({inversion, three_fold_diagonal});
    case Laue_Class::trigonal_rhombohedral:
      return generated_by({inversion, three_fold_diagonal, two_fold_rhombohedral});
    case Laue_Class::hexagonal_low:
      return generated_by({inversion, three_fold_c, two_fold_c});
    case Laue_Class::hexagonal:
      return generated_by({inversion, three_fold_c, two_fold_c, two_fold_across_a1});
    case Laue_Class::cubic_low:
      return generated_by({inversion, two_fold_b, two_fold_c, three_fold_diagonal});
    case Laue_Class::cubic:
      return generated_by({inversion, four_fold_c, three_fold_diagonal});
  }
  return {identity};
}

Result<std::vector<Index_Operation>> group_closure(std::span<const Index_Operation> generators) {
  std::vector<Index_Operation> group{identity};
  // Products of the members found so far with the generators, until nothing new appears;
  // a finite group closes under them.
  for (std::size_t next = 0; next < group.size(); ++next) {
    for (const Index_Operation& generator : generators) {
      const Index_Operation product = compose(group[next], generator);
      if (std::ranges::find(group, product) == group.end()) {
        if (group.size() == max_point_group_order) {
          return failure("the operations generate more than " +
                         std::to_string(max_point_group_order) + " operations: no point group");
        }
        group.push_back(product);
      }
    }
  }
  return group;
}

}  // namespace orlenta
