#!/usr/bin/env python3
"""The MTTS impedance meter on the simulated instrument, checked apart from the program.

Runs the main-window test of the MTTS impedance meter with R9_MTTS_IMPEDANCE_DUMP set. The test goes through
a table of set-ups (connection types 3 and 8, the 135, 600 and coaxial 75 Ohm generators, levels that switch
the output stage, sample rates from 640 to 5120 kHz, input ranges 0 to 2); in each it reads known loads
uncalibrated and, where the meter calibrates itself, lets it do so on open and shorted lead ends and reads the
loads again. What each comb line must read is computed from the load with numpy through the instrument's
divider (check_selective_impedance's model) and the meter's own model of its input and leads.

Uncalibrated, the model is the program's reset one (shunt 23000 Ohm and 30 pF, leads 0.5 Ohm and 0.27 uH), and
the meter's own reading gain is in what it reads: its spectrum takes a sine's three bins at the fixed
798176.0625 per volt squared, 0.064 dB below the sine's power through the Hann window, and the generator plays
a whole amplitude code behind its output stage's gain (the stage 30 dB down or 14 dB up, the BC board's
attenuator 20 dB down); both are computed here from the window, the level and the code the instrument
received.
Calibrated, the model is the one the calibration left (its stray capacitance and leads, as dumped), and the
open ends' per-line corrections apply to every load: they bring the open ends' reading onto the model, the
phase by a turn and the modulus of 2 / H by an amount added to it. Where the open ends read above 25 times
the generator's impedance the meter finds no stray capacitance, and the corrections fold the instrument's
into every load (some 0.8 % and 1 degree at Fs 640 kHz): the worst errors printed are against the load itself.
On the balanced socket the multitone passes a coupling high-pass: written here as the circuit, jf / (fc + jf)
with its corner from its one known lead (0.1585 rad at 20 Hz). The program takes out its phase and not its
modulus, so the modulus is in what it reads uncalibrated; the open ends' corrections take it out once calibrated.
Tolerances, and why: H within 0.15 % and 0.2 degrees uncalibrated (the program's phase tables are straight
between their points, within 0.06 degrees of the path's curve, and at Fs 10240 kHz a table's row reads
0.055 degrees off the path at 20 kHz), 0.3 % and 0.2 degrees calibrated (the calibration's four steps leave 0.8 % of the
correction, and the noise of the blocks it took); plus a floor of 0.1 % (uncalibrated) or 0.4 % (calibrated)
of |Z| and 0.02 Ohm, calibrated 0.2 Ohm (a short's tone lies some 40 dB below the open ends', and the noise of
its lines reads up to some 0.11 Ohm on input range 0). The calibrated meter reads no resistance below zero.
Loads beyond 25 times the generator's impedance (an open, 10 kOhm) are not read once calibrated (-9999999);
uncalibrated, the test reads no load the meter would take for open or shorted ends.
Where the comb stays below the band the calibrations adjust the model from (0.08 to 0.32 of the sample rate),
neither calibration may be taken: the meter stays not calibrated on its reset model and its state names the
ends still to be calibrated.
The worst reading per maximum frequency is printed, uncalibrated and calibrated, against the load itself.
The test runs a sample of the maximum frequencies; with --all every one the meter allows (4 kHz to 4 MHz).
Usage: check_mtts_impedance.py <path of r9_shell_sim_tests> [--all]
"""
import os
import sys

import numpy as np

from check_selective_impedance import Worst, describe, divider, invert, load_impedance, region
from selective_dump import finish, run_dumped

NONE = -9999999.0
RESET_MODEL = (23000.0, 30e-12, 0.5, 0.27e-6)  # Rp, Cp, Rs, Ls of the program's reset model
MODEL_UNITS = (1, 1e-3, 1, 1e-3)                # the program's model values in ohms, farads and henries
# The generator's source resistance over its impedance, by impedance and sample rate (kHz); up to 320 kHz
# the resistance itself.
SOURCE = {75: {640: 1.0245903, 1280: 1.0259918, 2560: 1.0259918, 5120: 1.0273973, 10240: 1.0273973},
          135: {640: 1.0060362, 1280: 1.0060362, 2560: 1.0053619, 5120: 1.0046885, 10240: 1.0060362},
          600: {640: 1.0050251, 1280: 1.0050251, 2560: 1.0050251, 5120: 1.0050251, 10240: 1.0050251}}
LOW_RATE_SOURCE = {75: 76.949387, 135: 135.81488, 600: 603.01508}
SPECTRUM_POWER_SCALE = 798176.0625           # the spectrum's power sums per volt squared
# The generator's converter codes per volt rms into a matched load: the balanced socket's (the 600 Ohm
# output gives 1.0186 times less) and the BC board's.
DAC_CODES_PER_VOLT = {3: 7672, 8: 14748}
BALANCED_600_OHM_FACTOR = 1.0186
# The output stage's gain by the program's step (+1 the stage 30 dB down, or on the coaxial socket the BC
# board's attenuator 20 dB down; -1 the stage 14 dB up), dB.
STAGE_DB = {3: {1: -30, 0: 0, -1: 14}, 8: {1: -20, 0: 0, -1: 14}}
COUPLING_CORNER_HZ = 20 * np.tan(0.1585)   # the balanced socket's coupling high-pass
LEVEL = {False: 1.5e-3, True: 3e-3}          # uncalibrated, calibrated
DEGREES = {False: 0.2, True: 0.2}
FLOOR_SHARE, FLOOR_OHMS = {False: 1e-3, True: 4e-3}, {False: 0.02, True: 0.2}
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


def code_share(setup):
    """The generator plays a whole amplitude code behind its output stage: the comb's voltage over the one its
    level asks for."""
    volts = np.sqrt(10 ** ((setup['level'] + setup['genref']) / 10) * setup['ohms'] * 1e-3)
    per_volt = DAC_CODES_PER_VOLT[setup['type']]
    if setup['type'] == 3 and round(setup['ohms']) == 600:
        per_volt *= BALANCED_600_OHM_FACTOR
    return setup['code'] * 10 ** (STAGE_DB[setup['type']][setup['step']] / 20) / (volts * per_volt)


def calibrated_divider(load, meter, source, hz, share, stray):
    """H as the calibrated meter takes it: the open ends' per-line corrections bring the open ends' reading
    onto the meter's model of its input (shunt and stray capacitance `stray`), the phase by a turn and the
    modulus of 2 / H by an amount added to it, and the same corrections apply to every load."""
    model_open = divider(None, (RESET_MODEL[0], stray, 0, 0), source, hz)
    read_open = divider(None, meter, source, hz) * share
    h = divider(load, meter, source, hz) * share
    modulus = 2 / abs(h) + 2 / abs(model_open) - 2 / abs(read_open)
    return 2 / modulus * np.exp(1j * (np.angle(h) + np.angle(model_open) - np.angle(read_open)))


def coupling(setup, hz):
    """The modulus of the balanced socket's coupling high-pass at hz; the coaxial socket has none."""
    return abs(1j * hz / (COUPLING_CORNER_HZ + 1j * hz)) if setup['type'] == 3 else 1.0


def source_ohms(setup):
    ohms, fs = round(setup['ohms']), round(setup['fs'])
    return LOW_RATE_SOURCE[ohms] if fs <= 320 else ohms * SOURCE[ohms].get(fs, 1)


def read_dump(path):
    rec = {'setups': []}
    with open(path, encoding='utf-8') as f:
        for line in f:
            v = line.split()
            if v[0] == 'meter':
                rec['meter'] = [float(x) for x in v[1:]] + [0.0]
            elif v[0] == 'setup':
                rec['setups'].append({'name': v[1], 'type': int(v[2]), 'fs': float(v[3]), 'ohms': float(v[4]),
                                      'level': float(v[5]), 'genref': float(v[7]), 'code': int(v[8]),
                                      'step': int(v[9]), 'passes': []})
            elif v[0] == 'pass':
                rec['setups'][-1]['passes'].append({'name': v[1], 'ohms': float(v[2]), 'farads': float(v[3]),
                                                    'series': v[4] == '1', 'state': int(v[5]), 'lines': []})
            elif v[0] == 'line':
                rec['setups'][-1]['passes'][-1]['lines'].append([float(x) for x in v[1:]])
            elif v[0] == 'model':
                rec['setups'][-1]['passes'][-1]['model'] = [float(x) for x in v[1:]]
    return rec


def check_not_calibrated(p, where):
    """Ends the meter could not calibrate on (its comb stays below the band it adjusts its model from): the
    state says which ends are still to be calibrated (5 the open ones, 3 the shorted ones) and the model is
    still the reset one."""
    want = 5 if p['ohms'] == np.inf else 3
    check(p['state'] == want, f"{where}: state {p['state']}, not {want}")
    check(p['model'][4] == 0, f"{where}: calibrated flag {p['model'][4]}")
    model = [x * unit for x, unit in zip(p['model'][:4], MODEL_UNITS)]
    check(np.allclose(model, RESET_MODEL, rtol=1e-6, atol=0), f'{where}: model {model}, not the reset one')


def check_setup(setup, meter):
    """Checks every reading of a set-up; the worst error of each load, uncalibrated and calibrated."""
    source = source_ohms(setup)
    share = spectrum_share() * code_share(setup)
    worst = {False: Worst(), True: Worst()}
    for p in setup['passes']:
        calibrated = p['name'] == 'z'
        where = f"{setup['name']} {p['name']} {describe(p)}"
        if p['name'] == 'notcalibrated':
            check_not_calibrated(p, where)
            continue
        check(p['model'][4] == int(calibrated), f"{where}: calibrated flag {p['model'][4]}")
        read = 0
        for f, r, x in p['lines']:
            hz = f * 1e3
            load = load_impedance(p, hz)
            passed = share * coupling(setup, hz)
            if calibrated:
                _, cp, rs, ls = (x * unit for x, unit in zip(p['model'][:4], MODEL_UNITS))
                h = calibrated_divider(load, meter, source, hz, passed, cp)
                model = lambda g: invert(g, source, hz, cp, rs, ls)
            else:
                h = divider(load, meter, source, hz) * passed
                model = lambda g: invert(g, source, hz, RESET_MODEL[1], RESET_MODEL[2], RESET_MODEL[3])
            want = model(h)
            if calibrated and want.real < 0:
                want = complex(0, want.imag)  # the calibrated meter reads no resistance below zero
            at = f'{where} at {f} kHz'
            if calibrated and (load is None or abs(want) >= LIMIT_PER_OHM * setup['ohms']):
                check(r == NONE, f'{at}: read {r} beyond the calibrated limit')
                continue
            if r == NONE:
                continue
            read += 1
            got = complex(r, x)
            if load is None:
                reach = region(h, lambda g: 1 / model(g), LEVEL[calibrated], DEGREES[calibrated], 0)
                miss = abs(1 / got - 1 / want)
                check(miss <= reach, f'{at}: 1/Z {1 / got:.4g} S, numpy {1 / want:.4g} S ({miss:.3g} > {reach:.3g})')
            else:
                reach = (region(h, model, LEVEL[calibrated], DEGREES[calibrated], 0) +
                         FLOOR_SHARE[calibrated] * abs(want) + FLOOR_OHMS[calibrated])
                check(abs(got - want) <= reach, f'{at}: Z {got:.5g}, numpy {want:.5g}')
            # The figure: the reading against the load itself.
            worst[calibrated].add(describe(p), load, got, want if not calibrated or load is None else load)
        check(read > 0 or calibrated, f'{where}: no line read')
    return worst


def by_max_frequency(rows):
    """The worst |Z| and phase error over the loads with a modulus, per maximum frequency (kHz)."""
    worst = {}
    for fs, calibrated, error in rows:
        m = round(fs / 2.5)
        old = worst.setdefault(m, {False: (0, 0), True: None})
        old[calibrated] = tuple(max(a, b) for a, b in zip(old[calibrated] or (0, 0), error))
    return worst


def main():
    if '--all' in sys.argv[2:]:
        os.environ['R9_MTTS_IMPEDANCE_ALL'] = '1'
    rec = run_dumped(sys.argv[1], 'SimulatedInstrumentTest.MttsImpedance*', 'R9_MTTS_IMPEDANCE_DUMP', read_dump, 1800)
    if rec is None:
        return 1
    check(len(rec['setups']) >= 7, f"{len(rec['setups'])} set-ups")
    print('worst error of each load per set-up (step: the program\'s output-stage step), uncalibrated and '
          'after the meter\'s own calibration')
    print(f'{"set-up":20} {"step":4} {"load":18} {"uncalibrated":>20} {"calibrated":>20}')
    rows = []
    for setup in rec['setups']:
        worst = check_setup(setup, rec['meter'])
        for load in dict.fromkeys([*worst[False].loads, *worst[True].loads]):
            print(f"{setup['name']:20} {setup['step']:4} {load:18} {worst[False].text(load)} {worst[True].text(load)}")
        for calibrated in (False, True):
            for load, error in worst[calibrated].loads.items():
                if load not in ('open', 'short'):
                    rows.append((setup['fs'], calibrated, error))
    print('worst reading of a load with a modulus per maximum frequency, uncalibrated and calibrated')
    for m, worst in sorted(by_max_frequency(rows).items()):
        text = [f'{100 * e[0]:6.3f} % {e[1]:6.3f} deg' if e else f'{"-":>19}' for e in (worst[False], worst[True])]
        print(f'{m:5d} kHz  {text[0]}  {text[1]}')
    return finish('MTTS impedance', failures)


if __name__ == '__main__':
    sys.exit(main())
