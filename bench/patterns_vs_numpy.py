"""orlenta.patterns against a vectorised numpy reference of the same geometric patterns.

Run with the module of a Release build on the path:
    PYTHONPATH=build/rel/python python3 bench/patterns_vs_numpy.py
It prints patterns per second for both, on one thread and on all cores, after checking that
both give the same spots (the same indices and radii) for every zone, then the same for as many
orientation matrices. The goal is 100 000 patterns per second per core for a face-centred cubic
cell at order 3."""

import itertools
import os
import time

import numpy as np

import orlenta

A_NM = 0.4
VOLTAGE_KV = 200.0
CAMERA_M = 1.0
DEVIATION = 0.10
ORDER = 3


def numpy_patterns(zones, lam):
    """The excited points of every zone at once: a cubic cell's scaled reciprocal points g,
    their distance z from the zero plane along the beam, the weight (t - z) / t within t, the
    face-centred ones (h, k, l all even or all odd) allowed, and the radius on the screen.
    `lam` is the wavelength in nm, taken from orlenta so that both use the same constants."""
    n = ORDER
    hkl = np.array(list(itertools.product(range(-n, n + 1), repeat=3)))
    g = hkl * (lam / A_NM)
    beams = zones / np.linalg.norm(zones, axis=1, keepdims=True)
    z = beams @ g.T  # zones x points
    t = (lam / A_NM) * DEVIATION
    excited = np.abs(z) < t
    weight = np.where(excited, (t - z) / t, 0.0)
    radius = np.sqrt(np.maximum((g * g).sum(axis=1)[None, :] - z * z, 0.0)) * CAMERA_M * 1e3
    parity = hkl % 2
    allowed = (parity == parity[:, :1]).all(axis=1)
    return hkl, excited, weight, radius, allowed


def rate(call, count, repeats=3):
    best = min(timed(call) for _ in range(repeats))
    return count / best


def timed(call):
    start = time.perf_counter()
    call()
    return time.perf_counter() - start


def random_rotations(count, seed=11):
    """Rotations spread evenly over all orientations, from random unit quaternions."""
    q = np.random.default_rng(seed).normal(size=(4, count))
    w, x, y, z = q / np.linalg.norm(q, axis=0)
    return np.stack([
        np.stack([1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y)], axis=1),
        np.stack([2 * (x * y + w * z), 1 - 2 * (x * x + z * z), 2 * (y * z - w * x)], axis=1),
        np.stack([2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * (x * x + y * y)], axis=1),
    ], axis=1)


def check_same(ours, beams, lam):
    """The same indices and radii from orlenta and the numpy reference, pattern by pattern."""
    hkl, excited, _, radius, _ = numpy_patterns(beams, lam)
    for z in range(len(beams)):
        rows = slice(ours["offsets"][z], ours["offsets"][z + 1])
        mine = np.lexsort(ours["hkl"][rows].T)
        theirs = np.lexsort(hkl[excited[z]].T)
        assert np.array_equal(ours["hkl"][rows][mine], hkl[excited[z]][theirs]), beams[z]
        r = np.hypot(*ours["xy_mm"][rows].T)[mine]
        assert np.allclose(r, radius[z, excited[z]][theirs], rtol=1e-9, atol=1e-9), beams[z]


def main():
    zones = np.array([z for z in itertools.product(range(-6, 7), repeat=3) if any(z)])
    crystal = orlenta.Crystal(system="cubic", lattice="F", a=A_NM)
    options = dict(voltage_kv=VOLTAGE_KV, camera_m=CAMERA_M, deviation=DEVIATION * 100,
                   order=ORDER)

    ours = orlenta.patterns(crystal, zones, threads=1, **options)
    lam = ours["wavelength_nm"]
    check_same(ours, zones.astype(float), lam)
    turns = random_rotations(len(zones))
    check_same(orlenta.patterns(crystal, orientations=turns, threads=1, **options),
               turns[:, 2, :], lam)

    cores = os.cpu_count() or 1
    print(f"{len(zones)} zones of fcc a = {A_NM} nm, order {ORDER}, {VOLTAGE_KV:g} kV; "
          "the same spots from both")
    print(f"{'':24}{'patterns/s':>14}")
    print(f"{'orlenta, 1 thread':24}"
          f"{rate(lambda: orlenta.patterns(crystal, zones, threads=1, **options), len(zones)):>14.0f}")
    print(f"{f'orlenta, {cores} threads':24}"
          f"{rate(lambda: orlenta.patterns(crystal, zones, **options), len(zones)):>14.0f}")
    print(f"{'numpy reference':24}"
          f"{rate(lambda: numpy_patterns(zones.astype(float), lam), len(zones)):>14.0f}")
    print(f"{len(turns)} orientations, the same spots from both")
    for name, call in [
        ("orlenta, 1 thread",
         lambda: orlenta.patterns(crystal, orientations=turns, threads=1, **options)),
        (f"orlenta, {cores} threads",
         lambda: orlenta.patterns(crystal, orientations=turns, **options)),
        ("numpy reference", lambda: numpy_patterns(turns[:, 2, :], lam)),
    ]:
        print(f"{name:24}{rate(call, len(turns)):>14.0f}")


if __name__ == "__main__":
    main()
