"""The orlenta module against the tools: the same options give the same numbers and messages."""

import json
import math
import os
import pathlib
import struct
import subprocess
import tempfile
import unittest

import numpy as np

import orlenta

PATTERN_TOOL = os.environ["ORLENTA_PATTERN"]
INDEX_TOOL = os.environ["ORLENTA_INDEX"]
TILT_TOOL = os.environ["ORLENTA_TILT"]
DATA = pathlib.Path(__file__).resolve().parents[1] / "structure" / "data"


def run_tool(tool, *arguments):
    """(status, stdout, stderr) of a tool run with `arguments`."""
    done = subprocess.run([tool, *arguments], capture_output=True, text=True, check=False)
    return done.returncode, done.stdout, done.stderr


def tool_json(tool, *arguments):
    status, out, err = run_tool(tool, *arguments)
    if status != 0:
        raise AssertionError(f"{tool} {arguments}: {err}")
    return json.loads(out)


def crystal_arguments(cell):
    return [f"--{key}={value}" for key, value in cell.items()]


# Every system, each lattice setting that changes the numbers, the four-index labels of a
# hexagonal cell, and two voltages and deviations.
PATTERN_CASES = [
    ("triclinic_default", {}, {}),
    ("monoclinic_c", {"system": "monoclinic", "lattice": "C", "a": 0.52, "b": 0.9, "c": 0.53,
                      "beta": 104.5}, {"zone": (0, 1, 1), "order": 4}),
    ("orthorhombic_i", {"system": "orthorhombic", "lattice": "I", "a": 0.4, "b": 0.5, "c": 0.6},
     {"zone": (1, 0, 0), "voltage_kv": 300}),
    ("tetragonal_p", {"system": "square", "a": 0.459, "c": 0.296}, {"zone": (0, 0, 1),
                                                                     "camera_m": 0.8}),
    ("trigonal_r", {"system": "trigonal", "lattice": "R", "a": 0.55, "alpha": 55.3},
     {"zone": (1, 1, 1), "deviation": 5}),
    ("trigonal_h", {"system": "trigonal", "lattice": "H", "a": 0.476, "c": 1.299},
     {"zone": (0, 0, 1), "four_index": True}),
    ("hexagonal", {"system": "hexagonal", "a": 0.321, "c": 0.521},
     {"zone_uvtw": (2, -1, -1, 0), "four_index": True}),
    ("cubic_f", {"system": "cubic", "lattice": "F", "a": 0.4078}, {"zone": (1, 1, 2),
                                                                   "order": 3}),
    ("numpy values", {"system": "cubic", "a": np.float64(0.35)},
     {"zone": np.array([1, 0, 0]), "order": np.int64(2), "four_index": np.bool_(False)}),
]


def option_arguments(options):
    arguments = []
    names = {"voltage_kv": "voltage", "camera_m": "camera"}
    for key, value in options.items():
        name = names.get(key, key).replace("_", "-")
        if value is True and name == "dynamical":
            arguments.append(f"--{name}")
        elif isinstance(value, (bool, np.bool_)):
            arguments.append(f"--{name}={'on' if value else 'off'}")
        elif isinstance(value, (tuple, np.ndarray)):
            arguments.append(f"--{name}=" + ",".join(str(v) for v in value))
        else:
            arguments.append(f"--{name}={value}")
    return arguments


class Pattern_Against_Tool(unittest.TestCase):
    def check_same(self, pattern, expected):
        spots = expected["spots"]
        self.assertEqual(len(pattern), len(spots))
        np.testing.assert_array_equal(pattern.hkl, [[s["h"], s["k"], s["l"]] for s in spots])
        np.testing.assert_array_equal(pattern.xy_mm, [[s["x_mm"], s["y_mm"]] for s in spots])
        np.testing.assert_array_equal(pattern.weight, [s["weight"] for s in spots])
        np.testing.assert_array_equal(pattern.allowed, [s["allowed"] for s in spots])
        # 0 0 0, of no finite spacing, is null in the JSON.
        np.testing.assert_array_equal(
            pattern.d_nm, [math.inf if s["d_nm"] is None else s["d_nm"] for s in spots])
        self.assertEqual(pattern.wavelength_nm, expected["wavelength_nm"])
        self.assertEqual(pattern.cell_volume_nm3, expected["cell_volume_nm3"])
        self.assertEqual(pattern.rec_const_ave, expected["rec_const_ave"])
        self.assertEqual(pattern.order, expected["order"])
        self.assertEqual(list(pattern.range_mm), expected["range_mm"])
        self.assertEqual(pattern.system, expected["system"])
        self.assertEqual(pattern.to_dict(), expected)

    def test_every_system_as_the_tool(self):
        for name, cell, options in PATTERN_CASES:
            with self.subTest(name):
                expected = tool_json(PATTERN_TOOL, *crystal_arguments(cell),
                                     *option_arguments(options))
                pattern = orlenta.pattern(orlenta.Crystal(**cell), **options)
                self.check_same(pattern, expected)
                if options.get("four_index"):
                    np.testing.assert_array_equal(pattern.hkil, [s["hkil"] for s in
                                                                 expected["spots"]])

    def test_structure_and_dynamical_as_the_tool(self):
        cif = str(DATA / "nacl.cif")
        for name, options in [("kinematic", {"zone": (0, 0, 1), "voltage_kv": 200}),
                              ("dynamical", {"zone": (0, 0, 1), "voltage_kv": 200,
                                             "dynamical": True, "thickness": "10:30:10",
                                             "gmax": 12})]:
            with self.subTest(name):
                expected = tool_json(PATTERN_TOOL, f"--cif={cif}", *option_arguments(options))
                pattern = orlenta.pattern(orlenta.Crystal.from_cif(cif), **options)
                self.check_same(pattern, expected)
                spots = expected["spots"]
                np.testing.assert_array_equal(pattern.f_abs, [s["f_abs"] for s in spots])
                np.testing.assert_array_equal(pattern.intensity, [s["intensity"] for s in spots])
                self.assertEqual(pattern.absence, [s["absence"] for s in spots])
                if name == "dynamical":
                    expected_dynamical = [[math.nan if v is None else v for v in
                                           (s["dynamical_intensity"] or [None] * 3)]
                                          for s in spots]
                    np.testing.assert_array_equal(pattern.dynamical_intensity,
                                                  expected_dynamical)

    def test_rings_as_the_tool(self):
        cif = str(DATA / "nacl.cif")
        options = {"zone": (0, 0, 1), "voltage_kv": 200, "rings": True}
        expected = tool_json(PATTERN_TOOL, f"--cif={cif}", *option_arguments(options))
        pattern = orlenta.pattern(orlenta.Crystal.from_cif(cif), **options)
        self.check_same(pattern, expected)
        rings = pattern.rings
        self.assertGreater(len(expected["rings"]), 3)
        np.testing.assert_array_equal(rings["hkl"], [r["hkl"] for r in expected["rings"]])
        for field in ("d_nm", "r_mm", "multiplicity", "intensity"):
            np.testing.assert_array_equal(rings[field], [r[field] for r in expected["rings"]])
        self.assertIsNone(orlenta.pattern(orlenta.Crystal.from_cif(cif), zone=(0, 0, 1)).rings)

    def test_hexagonal_rings_in_four_indices_as_the_tool(self):
        cell = {"system": "hexagonal", "a": 0.321, "c": 0.521}
        options = {"zone": (0, 0, 1), "rings": True, "four_index": True}
        expected = tool_json(PATTERN_TOOL, *crystal_arguments(cell), *option_arguments(options))
        pattern = orlenta.pattern(orlenta.Crystal(**cell), **options)
        self.check_same(pattern, expected)
        rings = pattern.rings
        self.assertGreater(len(rings["hkl"]), 3)
        np.testing.assert_array_equal(
            rings["hkil"], [[h, k, -(h + k), l] for h, k, l in rings["hkl"].tolist()])
        np.testing.assert_array_equal(rings["hkil"], [r["hkil"] for r in expected["rings"]])
        options["four_index"] = False
        self.assertNotIn("hkil", orlenta.pattern(orlenta.Crystal(**cell), **options).rings)

    def test_refusals_carry_the_tools_message(self):
        cubic = {"system": "cubic", "a": 0.4}
        for name, cell, options in [
            ("zero zone", cubic, {"zone": (0, 0, 0)}),
            ("voltage", cubic, {"voltage_kv": -5}),
            ("order", cubic, {"order": 11}),
            ("zone text", cubic, {"zone": (1, 2)}),
            ("four index on cubic", cubic, {"zone_uvtw": (1, 0, -1, 0)}),
            ("angle fixed by the system", {"system": "cubic", "alpha": 80}, {}),
            ("flat cell", {"alpha": 10, "beta": 10, "gamma": 150}, {}),
        ]:
            with self.subTest(name):
                status, out, err = run_tool(PATTERN_TOOL, *crystal_arguments(cell),
                                            *option_arguments(options))
                self.assertEqual((status, out), (2, ""))
                with self.assertRaises(ValueError) as raised:
                    orlenta.pattern(orlenta.Crystal(**cell), **options)
                self.assertEqual(f"orlenta-pattern: {raised.exception}\n", err)

    def test_files_that_cannot_be_read_raise_oserror(self):
        with tempfile.TemporaryDirectory() as folder:
            text = pathlib.Path(folder) / "not_a_structure.cif"
            text.write_text("data_x\n_cell_length_a 1\n")
            for name, call in [
                ("missing cif", lambda: orlenta.Crystal.from_cif(pathlib.Path(folder) / "no.cif")),
                ("cif without a structure", lambda: orlenta.Crystal.from_cif(text)),
                ("missing image", lambda: orlenta.read_image(pathlib.Path(folder) / "no.tif")),
                ("unwritable figure", lambda: orlenta.figure(orlenta.Crystal()).save(
                    str(pathlib.Path(folder) / "no" / "x.png"))),
            ]:
                with self.subTest(name), self.assertRaises(OSError):
                    call()

    def test_figure_is_the_tools_picture(self):
        cell = {"system": "cubic", "lattice": "I", "a": 0.3}
        with tempfile.TemporaryDirectory() as folder:
            by_tool = pathlib.Path(folder) / "tool.png"
            by_module = pathlib.Path(folder) / "module.png"
            run_tool(PATTERN_TOOL, *crystal_arguments(cell), "--zone=1,1,1", "--dpi=60",
                     f"--output={by_tool}")
            orlenta.figure(orlenta.Crystal(**cell), zone=(1, 1, 1)).save(by_module, dpi=60)
            self.assertEqual(by_tool.read_bytes(), by_module.read_bytes())

    def test_many_zones_are_each_zones_pattern(self):
        crystal = orlenta.Crystal(system="cubic", lattice="F", a=0.36)
        zones = np.array([[1, 0, 0], [1, 1, 0], [1, 1, 1], [1, 1, 2], [3, 1, 0]])
        for threads in (1, 3):
            with self.subTest(threads=threads):
                batch = orlenta.patterns(crystal, zones, threads=threads, order=3,
                                         voltage_kv=200)
                for z, zone in enumerate(zones):
                    one = orlenta.pattern(crystal, zone=tuple(zone), order=3, voltage_kv=200)
                    rows = slice(batch["offsets"][z], batch["offsets"][z + 1])
                    np.testing.assert_array_equal(batch["hkl"][rows], one.hkl)
                    np.testing.assert_array_equal(batch["xy_mm"][rows], one.xy_mm)
                    np.testing.assert_array_equal(batch["weight"][rows], one.weight)
                    np.testing.assert_array_equal(batch["allowed"][rows], one.allowed)
                    self.assertTrue((batch["index"][rows] == z).all())
        with self.assertRaisesRegex(ValueError, r"zones\[1\]"):
            orlenta.patterns(crystal, [[1, 0, 0], [0, 0, 0]])


class Zone_Search_Against_Tool(unittest.TestCase):
    def test_measured_spots_as_the_tool(self):
        cell = {"system": "cubic", "lattice": "F", "a": 0.4078}
        # 200 and 020 of [001] at 200 kV and 1 m (R = 12.30 mm), and their positions at
        # 100 kV (R = 18.15 mm) measured a percent or two off.
        for name, keywords, arguments in [
            ("radii and angle", {"r_mm": [12.3, 12.3], "angles_deg": [90], "voltage_kv": 200},
             ["--r=12.3,12.3", "--angle=90", "--voltage=200"]),
            ("positions", {"spots_mm": [[18.4, 0.3], [-0.2, 17.9]], "top": 3},
             ["--spots=18.4,0.3;-0.2,17.9", "--top=3"]),
        ]:
            with self.subTest(name):
                expected = tool_json(INDEX_TOOL, *crystal_arguments(cell), *arguments)
                found = orlenta.identify_zone(orlenta.Crystal(**cell), **keywords)
                self.assertEqual(found, expected["candidates"])
                self.assertTrue(found)

    def test_bad_spots_carry_the_tools_message(self):
        status, _, err = run_tool(INDEX_TOOL, "--r=5,-1", "--angle=60")
        self.assertEqual(status, 2)
        with self.assertRaises(ValueError) as raised:
            orlenta.identify_zone(orlenta.Crystal(), r_mm=[5, -1], angles_deg=[60])
        self.assertEqual(f"orlenta-index: {raised.exception}\n", err)


class Tilt_Against_Tool(unittest.TestCase):
    def test_targets_as_the_tool(self):
        cif = str(DATA / "si.cif")
        common = ["--zone=0,1,1", "--spot=1,1,-1", "--spot-angle=10", "--tilt-alpha=5",
                  "--alpha-axis=12"]
        keywords = {"zone": (0, 1, 1), "spot": (1, 1, -1), "spot_angle": 10, "tilt_alpha": 5,
                    "alpha_axis": 12}
        for name, arguments, extra in [("within reach", ["--max-index=1"], {"max_index": 1}),
                                       ("one target", ["--target=1,1,1"], {"target": (1, 1, 1)}),
                                       ("out of reach", ["--target=1,0,0", "--alpha-limit=5"],
                                        {"target": (1, 0, 0), "alpha_limit": 5})]:
            with self.subTest(name):
                expected = tool_json(TILT_TOOL, f"--cif={cif}", *common, *arguments)
                found = orlenta.tilt_targets(orlenta.Crystal.from_cif(cif), **keywords, **extra)
                self.assertEqual(found, expected)
        status, _, err = run_tool(TILT_TOOL, "--zone=0,0,0", "--spot=1,0,0", "--spot-angle=0")
        with self.assertRaises(ValueError) as raised:
            orlenta.tilt_targets(orlenta.Crystal(), zone=(0, 0, 0), spot=(1, 0, 0), spot_angle=0)
        self.assertEqual((status, err), (2, f"orlenta-tilt: {raised.exception}\n"))


def write_tiff16(path, pixels):
    """An uncompressed little-endian 16-bit greyscale TIFF, as most cameras' software writes."""
    height, width = pixels.shape
    data = pixels.astype("<u2").tobytes()
    entries = [(256, 4, width), (257, 4, height), (258, 3, 16), (259, 3, 1), (262, 3, 1),
               (273, 4, 8), (277, 3, 1), (278, 4, height), (279, 4, len(data))]
    directory = struct.pack("<H", len(entries))
    for tag, kind, value in entries:
        directory += struct.pack("<HHI", tag, kind, 1) + (
            struct.pack("<HH", value, 0) if kind == 3 else struct.pack("<I", value))
    directory += struct.pack("<I", 0)
    path.write_bytes(b"II*\x00" + struct.pack("<I", 8 + len(data)) + data + directory)


def recorded_fcc_001(size=384, scale=0.05, seed=7):
    """The [001] net of an fcc cell (a = 0.4078 nm) as a camera records it: 200-type spots at
    `scale` nm^-1 per pixel, a halo about a saturated direct beam, a slow background, a
    slightly turned and off-centre net and Poisson noise."""
    rng = np.random.default_rng(seed)
    y, x = np.mgrid[0:size, 0:size].astype(float)
    centre = np.array([size / 2 + 3.4, size / 2 - 2.1])
    g = 2 / 0.4078 / scale  # |g(200)| in pixels
    turn = math.radians(12)
    axes = g * np.array([[math.cos(turn), math.sin(turn)], [-math.sin(turn), math.cos(turn)]])
    r = np.hypot(x - centre[0], y - centre[1])
    image = 200 + 3000 * np.exp(-r / 25) + 0.05 * x
    for i in range(-4, 5):
        for j in range(-4, 5):
            px, py = centre + i * axes[0] + j * axes[1]
            if 0 < px < size and 0 < py < size:
                amplitude = 80000 if (i, j) == (0, 0) else 6000 * math.exp(-0.15 * (i * i + j * j))
                image += amplitude * np.exp(-((x - px) ** 2 + (y - py) ** 2) / (2 * 1.6 ** 2))
    return np.minimum(rng.poisson(image), 65535).astype(np.uint16)


class Recorded_Pattern_Against_Tool(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        cls.path = pathlib.Path(cls.folder.name) / "fcc_001.tif"
        cls.pixels = recorded_fcc_001()
        write_tiff16(cls.path, cls.pixels)

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def test_read_image_gives_the_pixels(self):
        values, calibration = orlenta.read_image(self.path)
        np.testing.assert_array_equal(values, self.pixels.astype(np.float32))
        self.assertIsNone(calibration)
        self.assertFalse(values.flags.writeable)

    def test_every_pixel_type_finds_the_same_spots(self):
        reference = orlenta.find_spots(self.path)
        self.assertGreater(len(reference["xy_px"]), 8)
        wide = self.pixels.astype(np.float64)
        for name, array in [("uint16", self.pixels), ("uint32", self.pixels.astype(np.uint32)),
                            ("int32", self.pixels.astype(np.int32)),
                            ("float32", self.pixels.astype(np.float32)), ("float64", wide),
                            ("big-endian", self.pixels.astype(">u2")),
                            ("column-major", np.asfortranarray(wide)),
                            ("every other column", np.repeat(wide, 2, axis=1)[:, ::2])]:
            with self.subTest(name):
                found = orlenta.find_spots(array)
                np.testing.assert_array_equal(found["xy_px"], reference["xy_px"])
                np.testing.assert_array_equal(found["intensity"], reference["intensity"])
        small = (self.pixels // 256).astype(np.uint8)
        self.assertGreater(len(orlenta.find_spots(small)["xy_px"]), 8)

    def test_rows_in_a_larger_buffer_are_read_in_place(self):
        frame = np.zeros((400, 420), dtype=np.uint16)
        frame[8:392, 16:400] = self.pixels
        found = orlenta.find_spots(frame[8:392, 16:400])
        np.testing.assert_array_equal(found["xy_px"], orlenta.find_spots(self.pixels)["xy_px"])

    def test_auto_index_as_the_tool(self):
        crystal = orlenta.Crystal(system="cubic", lattice="F", a=0.4078)
        for name, arguments, keywords, source in [
            ("typed cell, array", ["--system=cubic", "--lattice=F", "--a=0.4078"],
             {"scale": 0.05}, self.pixels),
            ("typed cell, path", ["--system=cubic", "--lattice=F", "--a=0.4078"],
             {"scale": 0.05, "top": 2}, self.path),
            ("scale fitted", ["--system=cubic", "--lattice=F", "--a=0.4078"], {}, self.pixels),
            ("distortion held", ["--system=cubic", "--lattice=F", "--a=0.4078"],
             {"scale": 0.05, "distortion": (0.02, 30)}, self.pixels),
        ]:
            with self.subTest(name):
                tool_arguments = list(arguments) + option_arguments(keywords)
                expected = tool_json(INDEX_TOOL, f"--image={self.path}", *tool_arguments)
                found = orlenta.auto_index(source, crystal, **keywords)
                self.assertEqual(found, expected)
                fit = found["candidates"][0]["fit"]
                self.assertEqual("ellipticity" in fit, "distortion" in keywords)

    def test_not_a_2d_array_is_refused(self):
        for name, array in [("1-D", np.zeros(16)), ("3-D", np.zeros((4, 4, 3)))]:
            with self.subTest(name), self.assertRaises(ValueError):
                orlenta.find_spots(array)


if __name__ == "__main__":
    unittest.main()
