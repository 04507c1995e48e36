"""Independent reference data for the FITS reader and the time/coordinate
routines, made with astropy.

Usage: astropy_reference.py OUTDIR

Writes into OUTDIR:
  <case>.fits / <case>.txt  FITS files written by astropy and the pixel values
                            astropy reads from them (first line: naxis1 naxis2
                            bitpix hdu, then one value per line, row by row)
  precession.txt            from-epoch ra_h dec_deg ra2025_h dec2025_deg (FK5)
  helio.txt                 mjd ra_h dec_deg heliocentric_light_time_days
"""
import os
import sys
import warnings

import numpy as np
from astropy.io import fits
from astropy.utils import iers

iers.conf.auto_download = False
warnings.simplefilter("ignore")


def write_expected(path, data, bitpix, hdu_index):
    naxis2, naxis1 = data.shape
    with open(path, "w") as out:
        out.write(f"{naxis1} {naxis2} {bitpix} {hdu_index}\n")
        # Exact texts: integers as integers, floats in their shortest
        # round-trip form, so nothing is lost on the way.
        exact = int if np.issubdtype(data.dtype, np.integer) else float
        for value in data.ravel(order="C"):
            out.write(f"{exact(value)!r}\n")


def fits_cases(outdir):
    rng = np.random.default_rng(20240512)
    shape = (23, 37)  # not square, so swapped axes show up

    def int16_values():
        v = rng.integers(-32768, 32768, size=shape, dtype=np.int64)
        v.flat[0], v.flat[1] = -32768, 32767
        return v

    cases = {}
    cases["int16_plain"] = fits.HDUList([fits.PrimaryHDU(int16_values().astype(np.int16))])
    u16 = (int16_values() + 32768).astype(np.uint16)  # written as BITPIX 16, BZERO 32768
    cases["uint16_bzero"] = fits.HDUList([fits.PrimaryHDU(u16)])
    scaled16 = fits.PrimaryHDU((int16_values() * 0.5 + 100.0).astype(np.float32))
    scaled16.scale("int16", bscale=0.5, bzero=100.0)
    cases["int16_scaled"] = fits.HDUList([scaled16])

    i32 = rng.integers(-2**31, 2**31, size=shape, dtype=np.int64)
    i32.flat[0], i32.flat[1] = -2**31, 2**31 - 1
    cases["int32_plain"] = fits.HDUList([fits.PrimaryHDU(i32.astype(np.int32))])
    cases["uint32_bzero"] = fits.HDUList([fits.PrimaryHDU((i32 + 2**31).astype(np.uint32))])
    scaled32 = fits.PrimaryHDU((rng.integers(-10**6, 10**6, size=shape) * 2.5 - 7.0).astype(np.float64))
    scaled32.scale("int32", bscale=2.5, bzero=-7.0)
    cases["int32_scaled"] = fits.HDUList([scaled32])

    f32 = (rng.standard_normal(shape) * 1e4).astype(np.float32)
    f32.flat[0], f32.flat[1] = np.float32(1.1754944e-38), np.float32(-3.4e38)
    cases["float32"] = fits.HDUList([fits.PrimaryHDU(f32)])

    ext = fits.ImageHDU(int16_values().astype(np.int16))
    cases["extension_int16"] = fits.HDUList([fits.PrimaryHDU(), ext])

    for name, hdul in cases.items():
        path = os.path.join(outdir, name + ".fits")
        hdul.writeto(path, overwrite=True)
        index = len(hdul) - 1
        with fits.open(path, do_not_scale_image_data=True) as raw:
            bitpix = raw[index].header["BITPIX"]  # as stored, before scaling
        with fits.open(path) as check:
            data = check[index].data
            write_expected(os.path.join(outdir, name + ".txt"), data, bitpix, index)


def precession(outdir):
    from astropy.coordinates import FK5, SkyCoord
    import astropy.units as u

    rows = []
    for start in (1950.0, 2000.0):
        ras = np.arange(0.25, 24.0, 1.5)
        decs = np.arange(-70.0, 71.0, 17.5)
        ra_grid, dec_grid = np.meshgrid(ras, decs)
        coords = SkyCoord(ra=ra_grid.ravel() * 15 * u.deg, dec=dec_grid.ravel() * u.deg,
                          frame=FK5(equinox=f"J{start}"))
        moved = coords.transform_to(FK5(equinox="J2025"))
        for ra, dec, ra2, dec2 in zip(ra_grid.ravel(), dec_grid.ravel(), moved.ra.deg, moved.dec.deg):
            rows.append(f"{start} {ra:.10f} {dec:.10f} {ra2 / 15:.10f} {dec2:.10f}\n")
    with open(os.path.join(outdir, "precession.txt"), "w") as out:
        out.writelines(rows)


def heliocentric(outdir):
    from astropy.coordinates import EarthLocation, SkyCoord
    from astropy.time import Time
    import astropy.units as u

    geocentre = EarthLocation.from_geocentric(0, 0, 0, unit=u.m)
    mjds = 60676.0 + np.arange(0, 366, 7.3)  # through 2025
    stars = [(0.0, 0.0), (5.5, 22.0), (10.2, -45.0), (18.6, 38.8), (13.0, 80.0)]
    rows = []
    for ra, dec in stars:
        star = SkyCoord(ra=ra * 15 * u.deg, dec=dec * u.deg, frame="icrs")
        times = Time(mjds, format="mjd", scale="utc", location=geocentre)
        ltt = times.light_travel_time(star, kind="heliocentric", ephemeris="builtin")
        for mjd, dt in zip(mjds, ltt.to_value(u.day)):
            rows.append(f"{mjd:.6f} {ra} {dec} {dt:.12e}\n")
    with open(os.path.join(outdir, "helio.txt"), "w") as out:
        out.writelines(rows)


def main():
    outdir = sys.argv[1]
    os.makedirs(outdir, exist_ok=True)
    fits_cases(outdir)
    precession(outdir)
    heliocentric(outdir)


if __name__ == "__main__":
    main()
