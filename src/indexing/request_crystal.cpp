/*
 * Copies the request's cell, codes and camera values into a query. The crystal's Laue operations
 * and absence rule are not set here, so the zone search derives both from the system and lattice
 * codes.
 */
#include "indexing/request_crystal.h"

namespace orlenta {

Indexing_Crystal request_crystal(const Pattern_Request& request) {
  Indexing_Crystal crystal;
  crystal.cell = request.cell;
  crystal.system_no = request.system;
  crystal.bravais = request.lattice;
  return crystal;
}

Zone_Query request_zone_query(const Pattern_Request& request, const Measured_Spots& spots,
                              const Indexing_Tolerances& tolerances) {
  Zone_Query query;
  query.crystal = request_crystal(request);
  query.accvolt = request.voltage_kv;
  query.camera_length = request.camera_length_m;
  query.spots = spots;
  query.tolerances = tolerances;
  return query;
}

}  // namespace orlenta
