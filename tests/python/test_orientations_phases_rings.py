"""Patterns of orientation matrices, several phases and ring calibration, against the tools."""

import math
import pathlib
import tempfile
import unittest

import numpy as np

import orlenta
from test_orlenta import (DATA, INDEX_TOOL, option_arguments, recorded_fcc_001, run_tool,
                          tool_json, write_tiff16)

GOLD_CIF = (pathlib.Path(__file__).resolve().parents[2] / "docs" / "gold.cif").read_text()

WAVELENGTH_200KV_NM = 0.00250793  # relativistic, 200 kV


def cartesian_cell(a, b, c, alpha, beta, gamma):
    """Rows a, b, c of a cell with a along x and b in the x-y plane, nm."""
    ca, cb, cg = (math.cos(math.radians(t)) for t in (alpha, beta, gamma))
    sg = math.sin(math.radians(gamma))
    cx = c * cb
    cy = c * (ca - cb * cg) / sg
    cz = math.sqrt(c * c - cx * cx - cy * cy)
    return np.array([[a, 0, 0], [b * cg, b * sg, 0], [cx, cy, cz]])


def beam_along(direction, across):
    """The rotation whose last row is `direction` and whose first lies towards `across`."""
    z = np.asarray(direction, float) / np.linalg.norm(direction)
    y = np.cross(z, across)
    y /= np.linalg.norm(y)
    return np.array([np.cross(y, z), y, z])


def euler_zxz(phi1, big_phi, phi2):
    def turn_z(t):
        c, s = math.cos(math.radians(t)), math.sin(math.radians(t))
        return np.array([[c, s, 0], [-s, c, 0], [0, 0, 1]])
    c, s = math.cos(math.radians(big_phi)), math.sin(math.radians(big_phi))
    return turn_z(phi2) @ np.array([[1, 0, 0], [0, c, s], [0, -s, c]]) @ turn_z(phi1)


def by_index(batch, z):
    rows = slice(batch["offsets"][z], batch["offsets"][z + 1])
    return {tuple(h): xy for h, xy in zip(batch["hkl"][rows], batch["xy_mm"][rows])}


class Orientations_Against_Zones(unittest.TestCase):
    def test_a_zone_on_the_beam_is_the_zone_pattern_turned_in_plane(self):
        cell = (0.321, 0.321, 0.521, 90, 90, 120)
        crystal = orlenta.Crystal(system="hexagonal", a=0.321, c=0.521)
        axes = cartesian_cell(*cell)
        zones = np.array([[0, 0, 1], [1, 0, 0], [2, 1, 0], [1, 1, 3]])
        matrices = np.array([beam_along(zone @ axes, [0.3, 1.0, 0.2]) for zone in zones])
        options = {"voltage_kv": 200, "camera_m": 0.8, "order": 3}
        along_zones = orlenta.patterns(crystal, zones, **options)
        oriented = orlenta.patterns(crystal, orientations=matrices, **options)
        for z, zone in enumerate(zones):
            with self.subTest(zone=tuple(zone)):
                expected, turned = by_index(along_zones, z), by_index(oriented, z)
                self.assertEqual(set(turned), set(expected))
                turn = None
                for hkl, xy in expected.items():
                    other = turned[hkl]
                    self.assertAlmostEqual(np.hypot(*other), np.hypot(*xy), places=9)
                    if np.hypot(*xy) > 1e-6:
                        angle = math.atan2(other[1], other[0]) - math.atan2(xy[1], xy[0])
                        turn = angle if turn is None else turn
                        self.assertAlmostEqual(math.remainder(angle - turn, 2 * math.pi), 0,
                                               places=9)

    def test_spots_lie_where_the_matrix_puts_the_lattice(self):
        cell = (0.45, 0.52, 0.61, 78, 99, 112)
        crystal = orlenta.Crystal(system="triclinic", a=cell[0], b=cell[1], c=cell[2],
                                  alpha=cell[3], beta=cell[4], gamma=cell[5])
        reciprocal = np.linalg.inv(cartesian_cell(*cell)).T  # rows a*, b*, c*, nm^-1
        matrices = np.array([euler_zxz(23, 51, -37), euler_zxz(140, 12, 75)])
        batch = orlenta.patterns(crystal, orientations=matrices, voltage_kv=200, camera_m=0.8,
                                 deviation=5, order=4)
        for z, matrix in enumerate(matrices):
            spots = by_index(batch, z)
            self.assertGreater(len(spots), 4)
            for hkl, xy in spots.items():
                turned = WAVELENGTH_200KV_NM * matrix @ (np.array(hkl) @ reciprocal)
                np.testing.assert_allclose(xy, 800 * turned[:2], rtol=1e-5, atol=1e-9)
        one = orlenta.patterns(crystal, orientations=matrices, threads=1, voltage_kv=200,
                               camera_m=0.8, deviation=5, order=4)
        for key in ("hkl", "xy_mm", "weight", "allowed", "offsets", "index"):
            np.testing.assert_array_equal(one[key], batch[key])

    def test_what_is_no_rotation_is_refused(self):
        crystal = orlenta.Crystal(system="cubic", a=0.4)
        mirror = np.diag([1.0, 1.0, -1.0])
        with self.assertRaisesRegex(ValueError, r"orientations\[1\]: no pattern: .*reflection"):
            orlenta.patterns(crystal, orientations=[np.eye(3), mirror])
        with self.assertRaisesRegex(ValueError, "orthonormal"):
            orlenta.patterns(crystal, orientations=[np.eye(3) * 1.01])
        with self.assertRaises(ValueError):
            orlenta.patterns(crystal, orientations=np.eye(3))
        with self.assertRaises(TypeError):
            orlenta.patterns(crystal, [[1, 0, 0]], orientations=[np.eye(3)])
        with self.assertRaises(TypeError):
            orlenta.patterns(crystal, orientations=[np.eye(3)], tilt=(1, 0))


class Phases_Against_Tool(unittest.TestCase):
    """The fcc [001] recording of test_orlenta indexed among several phases."""

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        folder = pathlib.Path(cls.folder.name)
        cls.image = folder / "fcc_001.tif"
        cls.pixels = recorded_fcc_001()
        write_tiff16(cls.image, cls.pixels)
        cls.gold = folder / "gold.cif"
        cls.gold.write_text(GOLD_CIF)
        cls.others = [DATA / "nacl.cif", DATA / "si.cif"]

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def index_both(self, paths, keywords):
        arguments = [f"--image={self.image}"] + [f"--cif={p}" for p in paths]
        expected = tool_json(INDEX_TOOL, *arguments, *option_arguments(keywords))
        crystals = [orlenta.Crystal.from_cif(p) for p in paths]
        found = orlenta.auto_index(self.pixels, crystals=crystals, **keywords)
        self.assertEqual(found, expected)
        self.assertEqual(orlenta.auto_index(self.image, crystals, **keywords), expected)
        return found

    def test_the_phase_among_several_as_the_tool(self):
        # The scale known within 3 %: silicon's 220 net, 6 % finer than gold's 200, is ruled out.
        found = self.index_both([self.gold, *self.others], {"scale": 0.05, "scale_tolerance": 3})
        self.assertEqual(found["phases"], ["Gold", "Halite", "Silicon"])
        self.assertTrue(found["confident"])
        self.assertEqual(found["phase"], "Gold")
        self.assertEqual(found["candidates"][0]["phase"], "Gold")
        self.assertTrue(found["candidates"][0]["confident"])

    def test_no_confident_match_without_the_phase_or_with_a_loose_scale(self):
        for name, paths, keywords in [
            ("gold left out", self.others, {"scale": 0.05, "scale_tolerance": 3}),
            ("gold and silicon at a loose scale", [self.gold, *self.others], {"scale": 0.05}),
        ]:
            with self.subTest(name):
                found = self.index_both(paths, keywords)
                self.assertFalse(found["confident"])
                self.assertTrue(found["verdict"].startswith("no confident match"))
                self.assertNotIn("phase", found)
                self.assertFalse(any(c["confident"] for c in found["candidates"]))

    def test_phases_that_the_tool_cannot_take_are_refused(self):
        gold = orlenta.Crystal.from_cif(self.gold)
        for name, crystals in [("typed cell", [gold, orlenta.Crystal(system="cubic", a=0.4)]),
                               ("none", [])]:
            with self.subTest(name), self.assertRaises(ValueError):
                orlenta.auto_index(self.pixels, crystals=crystals, scale=0.05)
        with self.assertRaises(TypeError):
            orlenta.auto_index(self.pixels, gold, crystals=[gold])


def ring_scene(rings, size=640, centre=(322.4, 310.8), ellipticity=0.02, major_deg=65,
               sigma=1.6, seed=3):
    """A ring pattern of a polycrystal as a camera records it: elliptical rings (radius, peak
    counts) of Gaussian section, a saturated direct beam, a halo, a floor, Poisson noise and
    16-bit clipping."""
    y, x = np.mgrid[0:size, 0:size].astype(float)
    dx, dy = x - centre[0], y - centre[1]
    t = math.radians(major_deg)
    u = dx * math.cos(t) + dy * math.sin(t)
    v = -dx * math.sin(t) + dy * math.cos(t)
    rho = np.sqrt(u * u / (1 + ellipticity) + v * v * (1 + ellipticity))
    r = np.hypot(dx, dy)
    counts = 30 + 900 * np.exp(-r / 140) + 200000 * np.exp(-r * r / (2 * 6.0 ** 2))
    for radius, peak in rings:
        counts += peak * np.exp(-(rho - radius) ** 2 / (2 * sigma ** 2))
    noisy = np.random.default_rng(seed).poisson(np.minimum(counts, 1e6))
    return np.clip(noisy, 0, 65535).astype(np.uint16)


def gold_rings(scale, max_radius_px, strongest):
    """Gold's rings to (4 2 2): radius at `scale` nm^-1 per px, height as multiplicity x f^2
    over q, f falling with q as an electron scattering factor does."""
    lines = [(3, 8), (4, 6), (8, 12), (11, 24), (12, 8), (16, 6), (19, 24), (20, 24), (24, 24)]

    def height(n, multiplicity):
        q = math.sqrt(n) / 0.40782
        return multiplicity / (1 + 0.04 * q * q) ** 2 / q

    first = height(*lines[0])
    rings = [(math.sqrt(n) / 0.40782 / scale, strongest * height(n, m) / first) for n, m in lines]
    return [(radius, peak) for radius, peak in rings if radius < max_radius_px]


def rings_as_json(calibration):
    """The arrays of calibrate_rings laid out as orlenta-index --rings writes them."""
    out = {"match": calibration["match"]}
    if calibration["confident"]:
        fit = calibration["calibration"]
        out["calibration"] = {"centre_px": list(fit["centre_px"]),
                              "scale_nm_inv_per_px": fit["scale_nm_inv_per_px"],
                              "ellipticity": fit["ellipticity"],
                              "ellipse_angle_deg": fit["ellipse_angle_deg"]}
        if fit["camera_length_m"] is not None:
            out["calibration"]["camera_length_m"] = fit["camera_length_m"]
    else:
        out["doubt"] = calibration["doubt"]
    rings = calibration["rings"]
    out["rings"] = []
    for i, radius in enumerate(rings["radius_px"]):
        ring = {"radius_px": radius, "intensity": rings["intensity"][i]}
        if calibration["confident"]:
            ring["q_nm_inv"] = rings["q_nm_inv"][i]
            if rings["indexed"][i]:
                ring.update(d_nm=rings["d_nm"][i], hkl=rings["hkl"][i].tolist(),
                            phase=calibration["phase"])
        out["rings"].append(ring)
    profile = calibration["profile"]
    axis = "q_nm_inv" if calibration["confident"] else "radius_px"
    out["profile"] = {axis: profile[axis].tolist(), "intensity": profile["intensity"].tolist(),
                      "background": profile["background"].tolist()}
    return out


class Rings_Against_Tool(unittest.TestCase):
    SCALE = 0.028  # nm^-1 per px

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        folder = pathlib.Path(cls.folder.name)
        cls.gold_cif = folder / "gold.cif"
        cls.gold_cif.write_text(GOLD_CIF)
        cls.images = {}
        tungsten = [(math.sqrt(n) / 0.3165 / cls.SCALE, 2500) for n in range(2, 13, 2)]
        for name, rings in [("gold", gold_rings(cls.SCALE, 440, 3000)),
                            ("tungsten", tungsten), ("blank", [])]:
            cls.images[name] = (folder / f"{name}.tif", ring_scene(rings))
            write_tiff16(*cls.images[name])

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def test_calibration_as_the_tool(self):
        cif = ["--cif", str(self.gold_cif)]
        typed = ["--system=cubic", "--lattice=F", "--a=0.40782"]
        gold = orlenta.Crystal.from_cif(self.gold_cif)
        cubic = orlenta.Crystal(system="cubic", lattice="F", a=0.40782)
        for name, image, crystal, arguments, keywords in [
            ("structure, camera length", "gold", gold, cif,
             {"pixel_size_mm": 0.03, "voltage_kv": 200}),
            ("typed lattice, starting scale", "gold", cubic, typed, {"scale": 0.029}),
            ("rings gold cannot explain", "tungsten", gold, cif, {}),
        ]:
            with self.subTest(name):
                path, pixels = self.images[image]
                tool_keywords = {"pixel_size": keywords.get("pixel_size_mm"),
                                 "voltage": keywords.get("voltage_kv"),
                                 "scale": keywords.get("scale")}
                expected = tool_json(INDEX_TOOL, f"--image={path}", "--rings", *arguments,
                                     *option_arguments({k: v for k, v in tool_keywords.items()
                                                        if v is not None}))
                found = orlenta.calibrate_rings(pixels, crystal, **keywords)
                self.assertEqual(rings_as_json(found), expected)
                self.assertEqual(rings_as_json(orlenta.calibrate_rings(path, crystal, **keywords)),
                                 expected)
        found = orlenta.calibrate_rings(self.images["gold"][1], gold, voltage_kv=200,
                                        pixel_size_mm=0.03)
        self.assertTrue(found["confident"])
        self.assertAlmostEqual(found["calibration"]["scale_nm_inv_per_px"], self.SCALE,
                               delta=0.003 * self.SCALE)
        np.testing.assert_array_equal(found["rings"]["hkl"][:2], [[1, 1, 1], [2, 0, 0]])
        self.assertEqual(found["rings"]["hkl"].dtype, np.int64)

    def test_rings_of_another_crystal_are_no_confident_match(self):
        found = orlenta.calibrate_rings(self.images["tungsten"][1],
                                        orlenta.Crystal.from_cif(self.gold_cif))
        self.assertEqual(found["match"], "no confident match")
        self.assertFalse(found["confident"])
        self.assertTrue(found["doubt"])
        self.assertIsNone(found["calibration"])
        self.assertIsNone(found["rings"]["hkl"])

    def test_an_image_without_rings_carries_the_tools_message(self):
        path, _ = self.images["blank"]
        status, out, err = run_tool(INDEX_TOOL, f"--image={path}", "--rings",
                                    f"--cif={self.gold_cif}")
        self.assertEqual((status, out), (2, ""))
        with self.assertRaises(ValueError) as raised:
            orlenta.calibrate_rings(path, orlenta.Crystal.from_cif(self.gold_cif))
        self.assertEqual(f"orlenta-index: {raised.exception}\n", err)


if __name__ == "__main__":
    unittest.main()
