// Pattern requests for tests: the values of a first pass, changed one call at a time.
#pragma once

#include "crystal/crystal_catalogue.h"
#include "physics/pattern_request.h"

namespace orlenta::test {

// request().cubic(0.4, lattice_code::face_centred).zone(1, 1, 0).voltage(200)
class Request_Builder {
 public:
  Request_Builder& cell(const Unit_Cell& cell) {
    request_.cell = cell;
    return *this;
  }
  // Sets the lattice as well, so a call without one puts it back to primitive even if an earlier
  // call chose another.
  Request_Builder& system(Whole system_no, Whole lattice = lattice_code::primitive) {
    request_.system = system_no;
    request_.lattice = lattice;
    return *this;
  }
  // Goes through system() and cell(), so all six cell constants are replaced; a cell() call meant
  // to distort the cube must come later in the chain.
  Request_Builder& cubic(double a, Whole lattice = lattice_code::primitive) {
    return system(system_code::cubic, lattice).cell({a, a, a, 90, 90, 90});
  }
  Request_Builder& hexagonal(double a, double c) {
    return system(system_code::hexagonal).cell({a, a, c, 90, 90, 120});
  }
  Request_Builder& zone(Whole h, Whole k, Whole l) {
    request_.zone = {h, k, l};
    return *this;
  }
  Request_Builder& voltage(double kv) {
    request_.voltage_kv = kv;
    return *this;
  }
  Request_Builder& camera(double m) {
    request_.camera_length_m = m;
    return *this;
  }
  Request_Builder& deviation(double fraction) {
    request_.deviation = fraction;
    return *this;
  }
  Request_Builder& order(Whole n) {
    request_.order = n;
    return *this;
  }

  // Returns a copy, so the request outlives a temporary builder and the builder can be changed and
  // built again. The setters return references, which must not be kept past that temporary.
  Pattern_Request build() const { return request_; }
  operator Pattern_Request() const { return request_; }  // NOLINT: implicit, reads as a request

 private:
  Pattern_Request request_;
};

inline Request_Builder request() {
  return {};
}

}  // namespace orlenta::test
