#!/usr/bin/env python3
"""The impedance meter of the selective mode on the simulated instrument, checked apart from the program.

Runs the main-window test of the impedance run with R9_SST_IMPEDANCE_DUMP set. The test goes through a
table of set-ups (connection type, generator impedance, level, sample rate, input range); in each it
reads known loads uncalibrated over the voice band (at Fs 5120 kHz over the lowest band the selective
mode measures there, 200 to 400 kHz), runs the open, short and known-load calibrations over the whole
band and reads the loads again. Here what each load must read is computed from its resistance and
capacitance with numpy, through the instrument's divider: the generator's EMF behind its source
resistance, the meter's input (shunt resistance and stray capacitance) across the line and the leads in
series with the load. The divider's ratio H is what the meter measures; the reading is the inversion
Zin = k H / (2 - H), Z = 1 / (1 / Zin - (1 / Rsh + j w Cp)) - (Rl + j w Ll).

Tolerances, and why. A reading is held to a region: the reading of H changed by a small complex error
(every direction of it), which says how much the divider at that load magnifies an error of the
measurement, plus the line's noise and a floor. The noise of H over one point is 4 sqrt(3/8) sigma /
(A sqrt(N)) of H (sigma the line's noise a sample, A the tone's peak at the converter, N the window's
samples, all as the simulated instrument had them): a short or a load far below the generator's
impedance leaves little tone.
- Calibrated: H within 0.05 % and 0.05 degrees (the level words are truncated to whole codes, and the
  calibrations leave a residue of the stray capacitance the open pass finds through the path's bow) and
  12 standard deviations of its noise (its own and the three calibrations' it carries); a floor of 0.4 %
  of |Z| and 0.02 Ohm. An open is checked on its admittance: within the same region of 1/Z and 0.5 uS
  (2 MOhm).
- Uncalibrated: what the program's defaults (stray capacitance 150 pF on type 3, 200 pF on type 8, leads
  0.67 Ohm and 0.15 uH) make of the divider, with H within 0.3 % (the level word's truncation, up to 1/500
  at -5 dBm) and 0.15 degrees plus the path's departure from the program's phase curve at that frequency
  (the simulated balanced path bows off the straight line the program knows of it), and 6 standard
  deviations of its noise; the floor as above.
A load far above the generator's impedance (10 kOhm, an open) is read through a divider that hardly moves:
its region is wide, uncalibrated most of all.
The leads' values that the short calibration finds are held to what the instrument's are, within 0.05 Ohm
and 0.1 uH and 6 standard deviations of what the noise makes of them.
Usage: check_selective_impedance.py <path of r9_shell_selective_tests>
"""
import sys

import numpy as np

from selective_dump import finish, run_dumped

NONE = -9999999.0
SHUNT_OHMS = 23000.0  # the meter's input resistance as the program's model has it
# What the program assumes before its calibrations: the stray capacitance by connection type and the leads.
DEFAULT_STRAY_FARADS = {3: 150e-12, 8: 200e-12}
DEFAULT_LEAD_OHMS = 0.67
DEFAULT_LEAD_HENRIES = 0.15e-6
# The balanced path's phase curve axes (kHz) by sample rate (kHz), where the simulated path bows off it.
CURVE_AXES = {2560: (0.04, 1024.0), 5120: (20.0, 2048.0)}
CAL_LEVEL, CAL_DEGREES = 5e-4, 0.05
UNCAL_LEVEL, UNCAL_DEGREES = 3e-3, 0.15
FLOOR_SHARE, FLOOR_OHMS = 4e-3, 0.02
OPEN_FLOOR_SIEMENS = 0.5e-6
# The simulated line's noise variable: four uniform 15-bit draws summed and shifted right by 2.
NOISE_UNIT_RMS = 32768 / np.sqrt(3) / 4
LOW_SHARE = 0.04  # the calibrations take the leads only from this share of the sample rate on
# Standard deviations of the measurement's noise a reading is allowed: its own; calibrated, also that of the
# three calibrations' passes it carries.
UNCAL_NOISE, CAL_NOISE = 6, 12
failures = []


def check(condition, text):
    if not condition:
        failures.append(text)


def load_impedance(p, hz):
    """A resistance with a capacitance across it or in series; None for open ends."""
    ohms, farads = p['ohms'], p['farads']
    w = 2 * np.pi * hz
    if p['series']:
        return None if np.isinf(ohms) else complex(ohms, -1 / (w * farads) if farads else 0)
    if ohms == 0:
        return 0j
    if np.isinf(ohms) and farads == 0:
        return None
    return 1 / ((0.0 if np.isinf(ohms) else 1 / ohms) + 1j * w * farads)


def divider(load, meter, source, hz):
    """H: the meter's voltage over the generator's voltage into a matched load."""
    shunt, stray, lead_ohms, lead_henries = meter[:4]
    w = 2 * np.pi * hz
    y = 1 / shunt + 1j * w * stray
    if load is not None:
        y += 1 / (load + lead_ohms + 1j * w * lead_henries)
    zp = 1 / y
    return 2 * zp / (source + zp)


def invert(h, source, hz, stray, lead_ohms, lead_henries):
    """The reading the divider's inversion makes of H with a model of the input and the leads."""
    w = 2 * np.pi * hz
    zin = source * h / (2 - h)
    y = 1 / zin - (1 / SHUNT_OHMS + 1j * w * stray)
    return 1 / y - (lead_ohms + 1j * w * lead_henries)


def departure(setup, f, bow):
    """How far the simulated path's phase is off the program's curve at f kHz, degrees."""
    axis = CURVE_AXES.get(round(setup['fs']))
    if setup['type'] != 3 or axis is None:
        return 0.0
    at = np.clip((f - axis[0]) / (axis[1] - axis[0]), 0, 1)
    return bow * np.sin(np.pi * at)


def region(h, model, level, degrees, noise):
    """How far the reading `model` moves when H is off by `level` (share) and `degrees` in any direction, and
    by `noise` (absolute) in any direction."""
    angles = np.linspace(0, 2 * np.pi, 16, endpoint=False)
    centre = model(h)
    shares = level * np.cos(angles) + 1j * np.radians(degrees) * np.sin(angles)
    return (max(abs(model(h * np.exp(e)) - centre) for e in shares) +
            max(abs(model(h + noise * np.exp(1j * a)) - centre) for a in angles))


def noise_of_h(meter, h, tone_peak, length):
    """The standard deviation of H measured over one point: the line's noise (sigma ADC codes a sample)
    against the tone's peak A through a Hann window of N samples is 4 sqrt(3/8) sigma / (A sqrt(N)) of it."""
    sigma = meter[5] * NOISE_UNIT_RMS
    return 4 * np.sqrt(3 / 8) * sigma / (tone_peak * np.sqrt(length)) * abs(h)


def read_dump(path):
    rec = {'setups': []}
    with open(path, encoding='utf-8') as f:
        for line in f:
            v = line.split()
            if v[0] == 'meter':
                rec['meter'] = [float(x) for x in v[1:]]
            elif v[0] == 'setup':
                rec['setups'].append({'name': v[1], 'type': int(v[2]), 'fs': float(v[3]), 'ohms': float(v[4]),
                                      'level': float(v[5]), 'range': int(v[6]), 'passes': []})
            elif v[0] == 'pass':
                rec['setups'][-1]['passes'].append(
                    {'name': v[1], 'sub': int(v[2]), 'ohms': float(v[3]), 'farads': float(v[4]),
                     'series': v[5] == '1', 'source': float(v[6]), 'stage': int(v[7]), 'points': [], 'curve': []})
            elif v[0] == 'point':
                rec['setups'][-1]['passes'][-1]['points'].append([float(x) for x in v[1:]])
            elif v[0] == 'curve':
                rec['setups'][-1]['passes'][-1]['curve'].append((float(v[1]), float(v[2])))
            elif v[0] == 'calibration':
                rec['setups'][-1]['passes'][-1]['calibration'] = [float(x) for x in v[1:]]
    return rec


def describe(p):
    if p['ohms'] == 0 and not p['farads']:
        return 'short'
    if np.isinf(p['ohms']) and not p['farads']:
        return 'open'
    joint = ' + ' if p['series'] else ' || '
    return f"{p['ohms']:g} Ohm" + (f"{joint}{p['farads'] * 1e9:g} nF" if p['farads'] else '')


class Worst:
    """The worst error of each load's readings in a set-up: |Z| in per cent and the phase in degrees of a
    load with a modulus, the short's in ohms and the open's admittance in siemens."""

    def __init__(self):
        self.loads = {}

    def add(self, name, load, got, want):
        if load is None:
            error = (abs(1 / got - 1 / want),)
        elif load == 0:
            error = (abs(got - want),)
        else:
            error = (abs(abs(got) / abs(want) - 1), abs(np.degrees(np.angle(got / want))))
        old = self.loads.get(name, tuple(0 for _ in error))
        self.loads[name] = tuple(max(a, b) for a, b in zip(old, error))

    def text(self, name):
        error = self.loads.get(name)
        if error is None:
            return f'{"-":>20}'
        if name == 'open':
            return f'{error[0] * 1e6:14.3f} uS    '
        if name == 'short':
            return f'{error[0]:13.4f} Ohm    '
        return f'{100 * error[0]:8.3f} % {error[1]:7.3f} deg'


def check_reading(setup, p, meter, calibrated, worst):
    _, stray, lead_ohms, lead_henries, bow, _ = meter
    for f, r, x, zmod, c, tone_peak, length in p['points']:
        hz = f * 1e3
        where = f"{setup['name']} {p['name']} {describe(p)} at {f} kHz"
        if r == NONE or x == NONE:
            check(False, f'{where}: no reading')
            continue
        got = complex(r, x)
        load = load_impedance(p, hz)
        h = divider(load, meter, p['source'], hz)
        noise = (CAL_NOISE if calibrated else UNCAL_NOISE) * noise_of_h(meter, h, tone_peak, length)
        if calibrated:
            level, degrees = CAL_LEVEL, CAL_DEGREES
            model = lambda g: invert(g, p['source'], hz, stray, lead_ohms, lead_henries)
        else:
            level, degrees = UNCAL_LEVEL, UNCAL_DEGREES + departure(setup, f, bow)
            model = lambda g: invert(g, p['source'], hz, DEFAULT_STRAY_FARADS[setup['type']], DEFAULT_LEAD_OHMS,
                                     DEFAULT_LEAD_HENRIES)
        want = model(h)
        if load is None:
            # Open ends: the admittance, which the open calibration makes nearly 0.
            reach = region(h, lambda g: 1 / model(g), level, degrees, noise) + OPEN_FLOOR_SIEMENS
            miss = abs(1 / got - 1 / want)
            check(miss <= reach, f'{where}: 1/Z {1 / got:.4g} S, numpy {1 / want:.4g} S ({miss:.3g} > {reach:.3g})')
            worst.add(describe(p), load, got, want)
            continue
        reach = region(h, model, level, degrees, noise) + FLOOR_SHARE * abs(want) + FLOOR_OHMS
        miss = abs(got - want)
        check(miss <= reach, f'{where}: Z {got:.5g}, numpy {want:.5g} ({miss:.3g} > {reach:.3g} Ohm)')
        worst.add(describe(p), load, got, want)
        # The effective capacitance where the reactance is capacitive enough to count, in nF.
        if calibrated and abs(want) > 1 and want.imag < -0.3 * abs(want):
            c_want = -1e9 / (2 * np.pi * hz * want.imag)
            check(c != NONE and abs(c - c_want) <= 2 * reach / abs(want) * c_want + 0.01,
                  f'{where}: C {c} nF, numpy {c_want:.4f}')
        # The graph window "Z, Ом" shows the same modulus (below 10 kHz several points share its pixel).
        shown = [y for xf, y in p['curve'] if abs(xf - f) < 2e-3]
        check(f < 10 or (len(shown) == 1 and abs(shown[0] - zmod) <= 1e-3 * zmod + 1e-3),
              f'{where}: the Z graph shows {shown}, the pass {zmod}')


def leads_noise(setup, p, meter):
    """The standard deviations of the leads' resistance and inductance that the short calibration finds:
    the mean, over its points from 0.04 of the sample rate on, of what the noise of H makes of a short."""
    ohms, henries = [], []
    for f, _, _, _, _, tone_peak, length in p['points']:
        if f < LOW_SHARE * setup['fs']:
            continue
        hz = f * 1e3
        h = divider(0j, meter, p['source'], hz)
        model = lambda g: invert(g, p['source'], hz, meter[1], 0, 0)
        z = region(h, model, 0, 0, noise_of_h(meter, h, tone_peak, length))
        ohms.append(z)
        henries.append(z / (2 * np.pi * hz))
    n = max(len(ohms), 1)
    return np.sqrt(np.sum(np.square(ohms))) / n, np.sqrt(np.sum(np.square(henries))) / n


def check_setup(setup, meter, report):
    _, _, lead_ohms, lead_henries, _, _ = meter
    names = [p['name'] for p in setup['passes']]
    check(names.count('uncalibrated') == 7 and names.count('z') == 7 and ['open', 'short', 'load'] == [
        n for n in names if n in ('open', 'short', 'load')], f"{setup['name']}: passes {names}")
    uncal, cal = Worst(), Worst()
    stages = set()
    for p in setup['passes']:
        stages.add(p['stage'])
        c = p['calibration']
        if p['name'] == 'uncalibrated':
            check(c[:3] == [0, 0, 0], f"{setup['name']}: {describe(p)} read uncalibrated with {c[:3]}")
            check_reading(setup, p, meter, False, uncal)
        elif p['name'] == 'short':
            check(c[1] == 1, f"{setup['name']}: the short calibration is not valid after its pass")
            ohms, henries = leads_noise(setup, p, meter)
            check(abs(c[4] - lead_ohms) < 0.05 + 6 * ohms,
                  f"{setup['name']}: leads {c[4]:.4f} Ohm, the instrument {lead_ohms} (noise {ohms:.4f} Ohm)")
            check(abs(c[5] / 1000 - lead_henries) < 0.1e-6 + 6 * henries,
                  f"{setup['name']}: leads {c[5] * 1e3:.4f} uH, the instrument {lead_henries * 1e6:.4f} uH")
        elif p['name'] == 'z':
            check(c[:3] == [1, 1, 1], f"{setup['name']}: {describe(p)} read without every calibration valid: {c[:3]}")
            check_reading(setup, p, meter, True, cal)
    report.append((setup['name'], sorted(stages), uncal, cal))


def main():
    binary = sys.argv[1]
    rec = run_dumped(binary, 'SelectiveRunTest.ImpedanceRun*', 'R9_SST_IMPEDANCE_DUMP', read_dump, 1500)
    if rec is None:
        return 1
    check(len(rec['setups']) >= 7, f"{len(rec['setups'])} set-ups")
    report = []
    for setup in rec['setups']:
        check_setup(setup, rec['meter'], report)
    print('worst error of each load per set-up (stage: the program\'s output-stage step), uncalibrated over '
          'the voice band and calibrated over the whole band')
    print(f'{"set-up":20} {"stage":6} {"load":18} {"uncalibrated":>20} {"calibrated":>20}')
    for name, stages, uncal, cal in report:
        for load in cal.loads:
            print(f'{name:20} {str(stages):6} {load:18} {uncal.text(load)} {cal.text(load)}')
    return finish('selective impedance', failures)


if __name__ == '__main__':
    sys.exit(main())
