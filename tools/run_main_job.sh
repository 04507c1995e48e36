#!/usr/bin/env bash
# The suite's main job. Until the end-to-end demo exists: describe a small FITS file the build made.
set -euo pipefail
BUILD_DIR=$1
"$BUILD_DIR/bin/fitsinfo" "$BUILD_DIR/sample.fits"
