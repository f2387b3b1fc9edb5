#!/usr/bin/env bash
# A million-entry archive: the installer's unpacking beside a libzip program that only reads the
# same central directory (peak memory: the floor libzip sets) and beside `unzip -q` (time), the
# three alternating in one run. Prints medians, both peaks and the ratios.
# Usage: bench/unpack_huge.sh BUILD_DIR [ROUNDS] [ENTRIES]
set -euo pipefail
source "$(dirname "$0")/lib.sh"
rounds=${2:-3}
entries=${3:-1000000}
driver=$build/bench/unpack_download
directory=$build/bench/zip_directory
measured=$build/bench/measured
built "$driver" "$directory" "$measured"

echo "making an archive of $entries small files, 100 to a folder"
python3 - "$work/huge.zip" "$entries" <<'PY'
import sys, zipfile
path, n = sys.argv[1], int(sys.argv[2])
with zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED, compresslevel=1) as z:
    z.writestr(zipfile.ZipInfo('name-ref/'), b'')
    for i in range(n):
        info = zipfile.ZipInfo('name-ref/m%03d/p%02d/file%07d.c' % (i // 10000, i // 100 % 100, i), (2024, 1, 1, 0, 0, 0))
        info.compress_type = zipfile.ZIP_DEFLATED
        info.create_system = 3
        info.external_attr = 0o100644 << 16
        z.writestr(info, b'int f%d(void) { return %d; }\n' % (i, i * 7))
PY
echo "archive: $(( $(stat -c %s "$work/huge.zip") / 1000000 )) MB"

python3 - "$driver" "$directory" "$measured" "$work" "$rounds" <<'PY'
import os, statistics, subprocess, sys
driver, directory, measured, work = sys.argv[1:5]
rounds = int(sys.argv[5])
zip_path, dest = os.path.join(work, 'huge.zip'), os.path.join(work, 'dest')
runs = {
    'ours': [driver, 'unzip', zip_path, dest],
    'unzip -q': ['unzip', '-q', '-o', zip_path, '-d', dest],
    'libzip directory': [directory, zip_path],
}
times = {k: [] for k in runs}
peaks = {k: 0 for k in runs}
for r in range(rounds):
    order = list(runs)
    if r % 2:
        order.reverse()
    for who in order:
        subprocess.run(['rm', '-rf', dest], check=True)
        p = subprocess.run([measured] + runs[who], capture_output=True, text=True)
        if p.returncode != 0:
            sys.exit('failed: %s\n%s' % (who, p.stderr))
        took, peak = p.stdout.split()
        times[who].append(float(took))
        peaks[who] = max(peaks[who], int(peak) / 1024)
subprocess.run(['rm', '-rf', dest], check=True)
med = {k: statistics.median(v) for k, v in times.items()}
for k in runs:
    print('%-18s median %7.2f s   peak %7.1f MB' % (k, med[k], peaks[k]))
print('peak: ours / libzip directory = %.2f   (goal <= 1.3)' % (peaks['ours'] / peaks['libzip directory']))
print('time: ours / unzip -q         = %.2f   (goal <= 0.5)' % (med['ours'] / med['unzip -q']))
PY
