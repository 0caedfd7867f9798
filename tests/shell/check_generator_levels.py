#!/usr/bin/env python3
"""Every generator's level in demo mode and on the simulated instrument, checked apart from the program.

Runs the two main-window tests of the generator levels (GeneratorLevelsDemoTest, GeneratorLevelsSimTest) with
R9_GENERATOR_LEVELS_DUMP set: each sets every generator to levels across the thresholds where its command switches
the output stage, down to the page's lowest, and reads the level the program measures. The program's own tests
check that a generator reads every clear level at the offset it reads 0 dBm0 at; here that offset is computed
from the stand-in's chain with numpy where it is a plain figure:

- The demo's emulator and the simulated instrument play the generator's codes into the converter one to one, at
  7672 codes per volt rms into the load (135 Ohm, connection type 3), a sine peaking at 10850 / 16384 of its code,
  and the meter takes them at 10^(full scale / 20) / 14968 volts per code: 35 dB on input range 0 (the demo's
  default), 15 dB on range 1 (the simulated instrument's run). The program reads a sine from three bins of its
  Hann window at the fixed 798176.0625 per volt squared (check_mtts_impedance's spectrum_share), and on the
  generator's socket (type 3) takes 0.113 dB off.
- The emulator's two tones and multitone: each of n tones peaks at trunc(10850 / sqrt(n)) of the code; the level
  is the power of all n.
- The simulated instrument's two tones and multitone on the generator's socket reach the meter as a voltage: the
  generator's EMF behind its source resistance (135 Ohm x 1.0060362 at 640 kHz) across the
  meter's input (23 kOhm, 120 pF, leads 0.4 Ohm and 0.3 uH) and the 600 Ohm load (check_selective_impedance's
  divider), read 0.113 dB high, which the program takes off again.
The PRBS and NOISE offsets go through the program's reflectogram and its noise band: they are printed, and held to
one offset by the program's tests only.
Usage: check_generator_levels.py <path of r9_shell_demo_tests> <path of r9_shell_sim_tests>
"""
import math
import os
import subprocess
import sys
import tempfile

import numpy as np

from check_mtts_impedance import spectrum_share
from check_selective_impedance import divider
from selective_dump import finish

FULL_SCALE_DB = {'demo': 35.0, 'sim': 15.0}   # the meter's input range in each run
SAMPLE_RATE_HZ = 640e3
BLOCK = 2048
DAC_CODES_PER_VOLT = 7672
SINE_PEAK = 10850
ADC_CODES_PER_VOLT = 14968
SOCKET_CORRECTION_DB = -0.113
SIN_HZ = 40e3
SIN2_HZ = (80e3, 120e3)
MTTS_HZ = 2.5e3 * np.arange(1, 103)
SOURCE_OHMS = 135 * 1.0060362
METER = (23000.0, 120e-12, 0.4, 0.3e-6)
LOAD_OHMS = 600.0
TOLERANCE_DB = 0.03
failures = []


def check(condition, text):
    if not condition:
        failures.append(text)


def share_db(hz):
    """What the program's spectrum reads of a sine on its bin, dB."""
    return 20 * np.log10(spectrum_share(BLOCK, int(round(hz / SAMPLE_RATE_HZ * BLOCK))))


def one_to_one_db(stand):
    """A sine's reading over its level where the codes are looped back one to one: the meter's peak volts per
    volt rms at the generator, over the square root of 2."""
    volts_per_volt = DAC_CODES_PER_VOLT * SINE_PEAK / 16384 * 10 ** (FULL_SCALE_DB[stand] / 20) / ADC_CODES_PER_VOLT
    volts_per_volt /= math.sqrt(2)
    return 20 * np.log10(volts_per_volt) + share_db(SIN_HZ) + SOCKET_CORRECTION_DB


def tones_db(n):
    """The power of n emulated tones over a sine's of the same code."""
    return 10 * np.log10(n * math.trunc(SINE_PEAK / math.sqrt(n)) ** 2 / SINE_PEAK ** 2)


def divided_db(frequencies):
    """Tones of one total level on the generator's socket: their total reading over that level."""
    h = np.array([divider(LOAD_OHMS, METER, SOURCE_OHMS, f) for f in frequencies])
    shares = np.array([10 ** (share_db(f) / 10) for f in frequencies])
    return 10 * np.log10(np.mean(np.abs(h) ** 2 * shares))


def expected_offsets():
    return {
        ('demo', 'SIN'): one_to_one_db('demo'),
        ('sim', 'SIN'): one_to_one_db('sim'),
        ('demo', 'SIN2'): one_to_one_db('demo') + tones_db(2),
        ('demo', 'MTTS'): one_to_one_db('demo') + tones_db(len(MTTS_HZ)),
        ('sim', 'SIN2'): divided_db(SIN2_HZ),
        ('sim', 'MTTS'): divided_db(MTTS_HZ),
    }


def read_dump(path):
    rows = []
    with open(path, encoding='utf-8') as f:
        for line in f:
            stand, generator, level, step, floor, reading = line.split()
            rows.append((stand, generator, float(level), int(step), int(floor), float(reading)))
    return rows


def run(binary, test_filter, dump):
    env = dict(os.environ, LC_ALL='C.UTF-8', QT_QPA_PLATFORM='offscreen', R9_GENERATOR_LEVELS_DUMP=dump)
    done = subprocess.run([binary, '--gtest_filter=' + test_filter], env=env, capture_output=True, text=True,
                          timeout=600)
    if done.returncode != 0:
        print(done.stdout[-4000:], done.stderr[-4000:])
        failures.append(f'{test_filter} failed')


def main():
    demo, sim = sys.argv[1:3]
    with tempfile.TemporaryDirectory() as folder:
        dump = os.path.join(folder, 'levels.txt')
        run(demo, 'GeneratorLevelsDemoTest.*', dump)
        run(sim, 'GeneratorLevelsSimTest.*', dump)
        rows = read_dump(dump) if os.path.exists(dump) else []
    check(rows, 'no rows were dumped')
    expected = expected_offsets()
    offsets = {}
    for stand, generator, level, step, floor, reading in rows:
        if level == 0:
            offsets[(stand, generator)] = reading
    for key, offset in sorted(offsets.items()):
        figure = expected.get(key)
        told = f'{key[0]} {key[1]}: reads {offset:+.2f} dB over its level'
        if figure is not None:
            told += f', computed {figure:+.2f} dB'
            check(abs(offset - figure) <= TOLERANCE_DB, told)
        print(told)
    for stand, generator, level, step, floor, reading in rows:
        figure = expected.get((stand, generator))
        if figure is None or floor:
            continue
        check(abs(reading - level - figure) <= TOLERANCE_DB + 0.2,
              f'{stand} {generator} at {level:g} dBm0 (output stage {step}): reads {reading:.2f}, '
              f'computed {level + figure:.2f}')
    return finish('generator levels', failures)


if __name__ == '__main__':
    sys.exit(main())
