"""Straightforward numpy AoV periodogram, vectorised over the trial
frequencies, used as the speed reference of bench_database.

Usage: aov_reference.py STARS POINTS SPAN_DAYS
Prints the wall-clock and the CPU seconds per star on one line.
"""
import sys
import time

import numpy as np


def aov_power(t, m, w, fmin, fmax, nh, accuracy):
    s = t - t.min()
    r = m - m.mean()
    total = np.sum(w * r * r)
    step = accuracy / (t.max() - t.min())
    nf = int((fmax - fmin) / step)
    omega = 2 * np.pi * (fmin + np.arange(nf) * step)
    z = np.exp(1j * np.outer(omega, s))
    cf = r * z ** nh
    ph = np.ones_like(z)
    zn = np.ones_like(z)
    alpha = np.zeros(nf, dtype=complex)
    theta = np.zeros(nf)
    for j in range(2 * nh + 1):
        if j > 0:
            ph = z * ph - alpha[:, None] * zn * np.conj(ph)
            zn = zn * z
        alpha = np.sum(w * z * ph * np.conj(ph), axis=1) / np.sum(w * zn * np.conj(ph) * np.conj(ph), axis=1)
        norm = np.sqrt(np.sum(w * np.abs(ph) ** 2, axis=1))
        c = np.sum(w * cf * np.conj(ph), axis=1) / norm
        theta += np.abs(c) ** 2
    theta /= total
    return theta.max() - theta.min()


def main():
    stars, points, span = int(sys.argv[1]), int(sys.argv[2]), float(sys.argv[3])
    rng = np.random.default_rng(1)
    start = time.perf_counter()
    cpu = time.process_time()
    for _ in range(stars):
        t = 2453000.0 + np.sort(rng.uniform(0.0, span, points))
        t[0], t[-1] = 2453000.0, 2453000.0 + span
        m = 12.0 + 0.1 * np.sin(2 * np.pi * t / 3.3) + rng.normal(0.0, 0.02, points)
        w = np.full(points, 1.0 / 0.02 ** 2)
        aov_power(t, m, w, 1.0 / 500.0, 1.0 / 0.1, 2, 0.1)
    print((time.perf_counter() - start) / stars, (time.process_time() - cpu) / stars)


if __name__ == "__main__":
    main()
