"""Electron diffraction spot patterns of single crystals, on the code of the Orlenta tools."""

import os
from typing import Any, Optional, Sequence, Tuple, Union

import numpy as np
import numpy.typing as npt

_Path = Union[str, os.PathLike[str]]
_Image = Union[_Path, npt.ArrayLike]

class Crystal:
    """A crystal as the tools take it: a typed cell, or a structure from a CIF."""

    def __init__(
        self,
        *,
        system: Union[str, int, None] = ...,
        lattice: Union[str, int, None] = ...,
        a: Optional[float] = ...,
        b: Optional[float] = ...,
        c: Optional[float] = ...,
        alpha: Optional[float] = ...,
        beta: Optional[float] = ...,
        gamma: Optional[float] = ...,
    ) -> None: ...
    @staticmethod
    def from_cif(path: _Path, block: Optional[str] = None, **cell: float) -> Crystal:
        """The structure of a CIF; OSError for a file that gives none."""
    @property
    def system(self) -> str: ...
    @property
    def lattice(self) -> str: ...
    @property
    def cell(self) -> Tuple[float, float, float, float, float, float]: ...
    @property
    def structure_name(self) -> Optional[str]: ...

class Pattern:
    """A computed pattern; per-spot arrays in the order of orlenta-pattern's spots."""

    @property
    def hkl(self) -> npt.NDArray[np.int64]: ...
    @property
    def hkil(self) -> Optional[npt.NDArray[np.int64]]: ...
    @property
    def xy_mm(self) -> npt.NDArray[np.float64]: ...
    @property
    def weight(self) -> npt.NDArray[np.float64]: ...
    @property
    def allowed(self) -> npt.NDArray[np.bool_]: ...
    @property
    def d_nm(self) -> npt.NDArray[np.float64]: ...
    @property
    def f_abs(self) -> Optional[npt.NDArray[np.float64]]: ...
    @property
    def intensity(self) -> Optional[npt.NDArray[np.float64]]: ...
    @property
    def absence(self) -> Optional[list[Optional[str]]]: ...
    @property
    def double_diffraction(self) -> Optional[npt.NDArray[np.bool_]]: ...
    @property
    def dynamical_intensity(self) -> Optional[npt.NDArray[np.float64]]: ...
    @property
    def rings(self) -> Optional[dict[str, npt.NDArray[Any]]]:
        """With rings=True: hkl, d_nm, r_mm, multiplicity, intensity (and hkil with four_index=True)
        by ring; else None."""
    @property
    def wavelength_nm(self) -> float: ...
    @property
    def cell_volume_nm3(self) -> float: ...
    @property
    def rec_const_ave(self) -> float: ...
    @property
    def deviation_fraction(self) -> float: ...
    @property
    def order(self) -> int: ...
    @property
    def range_mm(self) -> Optional[Tuple[float, float]]: ...
    @property
    def label_offset_mm(self) -> float: ...
    @property
    def system(self) -> str: ...
    @property
    def lattice(self) -> str: ...
    @property
    def json(self) -> str:
        """The JSON text orlenta-pattern writes for the same options."""
    def to_dict(self) -> dict[str, Any]: ...
    def save(self, path: _Path, dpi: Optional[int] = None) -> None:
        """Saves the figure as orlenta-pattern --output does."""
    def __len__(self) -> int: ...

def pattern(
    crystal: Crystal,
    *,
    zone: Optional[Sequence[int]] = ...,
    zone_uvtw: Optional[Sequence[int]] = ...,
    voltage_kv: Optional[float] = ...,
    camera_m: Optional[float] = ...,
    deviation: Optional[float] = ...,
    order: Optional[int] = ...,
    four_index: Optional[bool] = ...,
    tilt: Optional[Sequence[float]] = ...,
    kikuchi: Optional[bool] = ...,
    rings: Optional[bool] = ...,
    **options: Any,
) -> Pattern:
    """The pattern as orlenta-pattern computes it; other options by name, '_' for '-'.

    tilt=(tx, ty): the crystal turned off the zone about the pattern's x, then y axis, degrees
    (within 45); kikuchi=True: the Kikuchi line pairs in the figure and the JSON; rings=True: the
    polycrystalline rings in place of the spots (Pattern.rings).
    """

def figure(crystal: Crystal, **options: Any) -> Pattern:
    """The pattern whose save(path, dpi=...) writes the picture of --output."""

def patterns(
    crystal: Crystal,
    zones: Optional[npt.ArrayLike] = None,
    threads: Optional[int] = None,
    *,
    orientations: Optional[npt.ArrayLike] = None,
    voltage_kv: Optional[float] = ...,
    camera_m: Optional[float] = ...,
    deviation: Optional[float] = ...,
    order: Optional[int] = ...,
    tilt: Optional[Sequence[float]] = ...,
) -> dict[str, Any]:
    """The geometric patterns of many zones (M x 3) or orientations (M x 3 x 3) at once, as
    flat arrays hkl, xy_mm, weight, allowed with offsets and index, over `threads` threads.

    An orientation O takes the crystal's Cartesian axes (x along a, y in the a-b plane, z
    completing a right-handed frame) to the pattern's (x, y of xy_mm, z along the beam):
    v_pattern = O @ v_crystal; its last row is the beam direction in crystal axes. Each must be
    a rotation; tilt applies to zones only.
    """

def identify_zone(
    crystal: Crystal,
    *,
    r_mm: Optional[Sequence[float]] = ...,
    angles_deg: Optional[Sequence[float]] = ...,
    spots_mm: Optional[Sequence[Sequence[float]]] = ...,
    voltage_kv: Optional[float] = ...,
    camera_m: Optional[float] = ...,
    top: Optional[int] = ...,
    **options: Any,
) -> list[dict[str, Any]]:
    """The zones orlenta-index finds for the measured spots, best first."""

def read_image(path: _Path) -> Tuple[npt.NDArray[np.float32], Optional[dict[str, Any]]]:
    """A recorded pattern as a read-only float32 array and the file's calibration."""

def find_spots(image: _Image) -> dict[str, Any]:
    """The spots of a recorded pattern, brightest first."""

def auto_index(
    image: _Image,
    crystal: Union[Crystal, Sequence[Crystal], None] = None,
    *,
    crystals: Optional[Sequence[Crystal]] = None,
    scale: Optional[float] = ...,
    pixel_size_mm: Optional[float] = ...,
    centre: Optional[Sequence[float]] = ...,
    flip: Optional[bool] = ...,
    top: Optional[int] = ...,
    scale_tolerance: Optional[float] = ...,
    centre_tolerance: Optional[float] = ...,
    distortion: Optional[Sequence[float]] = ...,
    voltage_kv: Optional[float] = ...,
    camera_m: Optional[float] = ...,
    rings: Optional[bool] = ...,
    **options: Any,
) -> dict[str, Any]:
    """A recorded pattern indexed as orlenta-index --image does.

    distortion=(ellipticity, angle_deg), a ring standard's: held fixed in the fit, and stated
    in each fit as 'ellipticity' and 'ellipse_angle_deg'.

    crystals=[c1, c2, ...], each from a CIF: the phases of repeated --cif; each candidate has
    'phase' and 'confident', the top level 'confident' with 'phase', or a 'verdict' ("no
    confident match: ...") when none is. rings=True: the JSON of --rings (see calibrate_rings).
    """

def calibrate_rings(
    image: _Image,
    crystal: Crystal,
    *,
    scale: Optional[float] = None,
    pixel_size_mm: Optional[float] = None,
    voltage_kv: Optional[float] = None,
    centre: Optional[Sequence[float]] = ...,
    scale_tolerance: Optional[float] = ...,
) -> dict[str, Any]:
    """A ring pattern calibrated as orlenta-index --image --rings does.

    'match' ('confident' or 'no confident match'), 'confident', 'doubt', 'phase';
    'calibration' (centre_px, scale_nm_inv_per_px, ellipticity, ellipse_angle_deg,
    camera_length_m) or None; 'rings' and 'profile' as numpy arrays. ValueError with the tool's
    message for an image without rings.
    """

def tilt_targets(
    crystal: Crystal,
    *,
    zone: Optional[Sequence[int]] = ...,
    spot: Optional[Sequence[int]] = ...,
    spot_angle: Optional[float] = ...,
    tilt_alpha: Optional[float] = ...,
    tilt_beta: Optional[float] = ...,
    alpha_axis: Optional[float] = ...,
    alpha_sign: Optional[int] = ...,
    beta_sign: Optional[int] = ...,
    alpha_limit: Optional[float] = ...,
    beta_limit: Optional[float] = ...,
    max_index: Optional[int] = ...,
    target: Optional[Sequence[int]] = ...,
    stereogram: Optional[_Path] = ...,
    **options: Any,
) -> dict[str, Any]:
    """The holder angles to each zone within reach, as orlenta-tilt writes them.

    stereogram=path (.svg, .png or .pdf) also saves the stereogram of --stereogram.
    """
