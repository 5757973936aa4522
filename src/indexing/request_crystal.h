// The crystal and zone search that the indexing takes, from a request.
#pragma once

#include "indexing/zone_identification.h"
#include "physics/pattern_request.h"

namespace orlenta {

// The crystal of a request, as the indexing takes it: its cell and codes, with the centring's
// absences and the lattice system's Laue class.
Indexing_Crystal request_crystal(const Pattern_Request& request);

// A search for the zone of `spots` on the request's crystal, voltage and camera constant.
Zone_Query request_zone_query(const Pattern_Request& request, const Measured_Spots& spots,
                              const Indexing_Tolerances& tolerances);

}  // namespace orlenta
