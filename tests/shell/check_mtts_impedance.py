#!/usr/bin/env python3
"""The MTTS impedance meter on the simulated instrument, checked apart from the program.

Runs the main-window test of the MTTS impedance meter with R9_MTTS_IMPEDANCE_DUMP set: connection type 8,
the 75 Ohm generator, known loads read uncalibrated, the meter's own calibration on open and shorted lead
ends, the loads read again. What each comb line must read is computed from the load with numpy through the
instrument's divider (check_selective_impedance's model): uncalibrated, what the program's reset model
(shunt 23000 Ohm and 30 pF, leads 0.5 Ohm and 0.27 uH) makes of it; calibrated, the load itself.

Uncalibrated, the meter's own reading gain is in what it reads: its spectrum takes a sine's three bins at the
fixed 798176.0625 per volt squared, 0.064 dB below the sine's power through the Hann window, and the
generator plays a whole amplitude code (here 0.0016 dB below the level asked for); both are computed here
from the window and the level. A calibration takes that gain out with the open ends' error.
Tolerances, and why: H within 0.2 % and 0.2 degrees uncalibrated (the path reads within 0.11 degrees), 1 % and
0.5 degrees calibrated (the calibration's steps leave up to 0.8 % and 0.4 degrees); plus a floor of 0.1 %
(uncalibrated) or 0.4 % (calibrated) of |Z| and 0.02 Ohm.
Loads beyond 25 times the generator's impedance are not read once calibrated (-9999999).
Usage: check_mtts_impedance.py <path of r9_shell_sim_tests>
"""
import sys

import numpy as np

from check_selective_impedance import divider, invert, load_impedance, region
from selective_dump import finish, run_dumped

NONE = -9999999.0
RESET_MODEL = (23000.0, 30e-12, 0.5, 0.27e-6)  # Rp, Cp, Rs, Ls of the program's reset model
SOURCE = {(75, 640): 75 * 1.0245903}          # the generator's source resistance, by impedance and Fs (kHz)
SPECTRUM_POWER_SCALE = 798176.0625           # the spectrum's power sums per volt squared
DAC_CODES_PER_VOLT = {8: 14748}               # the BC board's generator, volts rms into a matched load
LEVEL = {False: 2e-3, True: 0.01}            # uncalibrated, calibrated
DEGREES = {False: 0.2, True: 0.5}
FLOOR_SHARE, FLOOR_OHMS = {False: 1e-3, True: 4e-3}, 0.02
LIMIT_PER_OHM = 25
failures = []


def check(condition, text):
    if not condition:
        failures.append(text)


def spectrum_share(n=1024, line=64):
    """How much of a comb line's amplitude the program's spectrum reads: a sine on a bin through the periodic
    Hann window scaled by 2048 / n, its three bins summed and taken at the fixed 798176.0625 per volt squared."""
    i = np.arange(n)
    window = 0.5 - 0.5 * np.cos(2 * np.pi * i / n)
    bins = np.fft.rfft(window * np.sin(2 * np.pi * line * i / n)) * 2048 / n
    return np.sqrt(np.sum(np.abs(bins[line - 1:line + 2]) ** 2) / (SPECTRUM_POWER_SCALE / 2))


def code_share(rec):
    """The generator plays a whole amplitude code: the comb's voltage over the one its level asks for (the
    test's level keeps the output stage direct)."""
    volts = np.sqrt(10 ** ((rec['level'] + rec['genref']) / 10) * rec['ohms'] * 1e-3)
    code = volts * DAC_CODES_PER_VOLT[rec['type']]
    return np.trunc(code + 0.5) / code


def read_dump(path):
    rec = {'passes': []}
    with open(path, encoding='utf-8') as f:
        for line in f:
            v = line.split()
            if v[0] == 'meter':
                rec['meter'] = [float(x) for x in v[1:]] + [0.0]
            elif v[0] == 'setup':
                rec['type'], rec['fs'], rec['ohms'] = int(v[1]), float(v[2]), float(v[3])
                rec['level'], rec['genref'] = float(v[4]), float(v[6])
            elif v[0] == 'pass':
                rec['passes'].append({'name': v[1], 'ohms': float(v[2]), 'farads': float(v[3]),
                                      'series': v[4] == '1', 'lines': []})
            elif v[0] == 'line':
                rec['passes'][-1]['lines'].append([float(x) for x in v[1:]])
            elif v[0] == 'model':
                rec['passes'][-1]['model'] = [float(x) for x in v[1:]]
    return rec


def main():
    rec = run_dumped(sys.argv[1], 'SimulatedInstrumentTest.MttsImpedance*', 'R9_MTTS_IMPEDANCE_DUMP', read_dump, 600)
    if rec is None:
        return 1
    meter = rec['meter']
    source = SOURCE[(round(rec['ohms']), round(rec['fs']))]
    share = spectrum_share() * code_share(rec)
    worst = {}
    for p in rec['passes']:
        calibrated = p['name'] == 'z'
        check(p['model'][4] == int(calibrated), f"{p['name']} {p['ohms']}: calibrated flag {p['model'][4]}")
        read = 0
        for f, r, x in p['lines']:
            hz = f * 1e3
            load = load_impedance(p, hz)
            # A calibration takes the meter's own reading gain out with the open ends' error.
            h = divider(load, meter, source, hz) * (1 if calibrated else share)
            if calibrated:
                model = lambda g: invert(g, source, hz, meter[1], meter[2], meter[3])
            else:
                model = lambda g: invert(g, source, hz, RESET_MODEL[1], RESET_MODEL[2], RESET_MODEL[3])
            want = model(h)
            where = f"{p['name']} {p['ohms']:g} Ohm {p['farads'] * 1e9:g} nF at {f} kHz"
            if calibrated and (load is None or abs(want) >= LIMIT_PER_OHM * rec['ohms']):
                check(r == NONE, f'{where}: read {r} beyond the calibrated limit')
                continue
            if r == NONE:
                continue
            read += 1
            got = complex(r, x)
            reach = (region(h, model, LEVEL[calibrated], DEGREES[calibrated], 0) +
                     FLOOR_SHARE[calibrated] * abs(want) + FLOOR_OHMS)
            check(abs(got - want) <= reach, f'{where}: Z {got:.5g}, numpy {want:.5g}')
            key = (p['name'], f"{p['ohms']:g} Ohm" + (f" {'+' if p['series'] else '||'} {p['farads'] * 1e9:g} nF"
                                                       if p['farads'] else ''))
            error = abs(got - want) if load == 0 else abs(abs(got) / abs(want) - 1)
            phase = 0 if load == 0 else abs(np.degrees(np.angle(got / want)))
            old = worst.get(key, (0, 0))
            worst[key] = (max(old[0], error), max(old[1], phase))
        check(read > 0 or calibrated, f"{p['name']} {p['ohms']}: no line read")
    print('worst error per load (|Z| share or a short\'s ohms, phase degrees)')
    for (name, load), (error, phase) in worst.items():
        print(f'{name:13} {load:20} {error:9.5f} {phase:7.3f}')
    return finish('MTTS impedance', failures)


if __name__ == '__main__':
    sys.exit(main())
