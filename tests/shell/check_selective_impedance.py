#!/usr/bin/env python3
"""The impedance meter of the selective mode on the simulated instrument, checked apart from the program.

Runs the main-window test of the impedance run with R9_SST_IMPEDANCE_DUMP set. The test puts the
instrument's lead ends open, shorted and on 600 Ohm for the three calibrations, then on known loads (a
resistance, or a resistance with a capacitance across it), and writes what the Z sub-mode read at each
plan frequency. Here each load's impedance is computed from its resistance and capacitance with numpy,
and every reading is held to it; the leads' values that the calibrations found are held to what the
simulated instrument's input and leads are.

The simulated instrument's path departs from the program's phase-correction curve (a straight line
between the few values known of the maker's curve) by a half sine of `bow` degrees over the curve's
axis. The tolerances, and why:
- After the calibrations a load reads within 0.5 % of its modulus and 0.5 degrees of its phase, and a
  short within 0.1 Ohm: the open calibration takes the path's error out point by point, whatever the
  curve gets wrong, and the known load the rest of the divider's scale.
- Before any calibration 600 Ohm reads what the program's defaults for the stray capacitance and the
  leads make of it (computed here), within 2.5 % and 0.5 degrees plus 5.5 times the path's departure
  from the curve at that frequency: on a 135 Ohm divider 600 Ohm turns one degree of the path's phase
  into about 5.3 degrees of Z's phase.
- The stray capacitance from the open calibration within 5 pF of what the program's formula gives with
  numpy for a path off the curve by the bow: the open pass measures through the uncorrected path, so
  the curve's departure shows in it (0.5 degree costs about 20 pF); the leads' resistance within
  0.05 Ohm and their inductance within 0.1 uH of the instrument's.
Usage: check_selective_impedance.py <path of r9_shell_selective_tests>
"""
import sys

import numpy as np

from selective_dump import finish, run_dumped

NONE = -9999999.0
SHUNT_OHMS = 23000.0  # the meter's input resistance as the program's model has it
# What the program assumes before its calibrations: the balanced stray capacitance and the leads.
DEFAULT_STRAY_FARADS = 150e-12
DEFAULT_LEAD_OHMS = 0.67
DEFAULT_LEAD_HENRIES = 0.15e-6
CURVE_AXIS = (0.04, 1024.0)  # kHz, the phase-correction curve at 2560 kHz
LOW_SHARE = 0.04             # the calibrations take C only above this share of the sample rate
failures = []


def check(condition, text):
    if not condition:
        failures.append(text)


def load_impedance(ohms, farads, hz):
    """A resistance with a capacitance across it; infinite ohms without a capacitance is open, 0 shorted."""
    if ohms == 0:
        return 0j
    if np.isinf(ohms) and farads == 0:
        return complex(np.inf, 0)
    conductance = 0.0 if np.isinf(ohms) else 1 / ohms
    return 1 / (conductance + 2j * np.pi * hz * farads)


def departure(f, bow):
    """How far the simulated path's phase is off the program's curve at f kHz, degrees."""
    at = np.clip((f - CURVE_AXIS[0]) / (CURVE_AXIS[1] - CURVE_AXIS[0]), 0, 1)
    return bow * np.sin(np.pi * at)


def uncalibrated(load, meter, hz):
    """What the divider's inversion makes of a load with the program's default stray capacitance and leads."""
    _, stray, lead_ohms, lead_henries, _ = meter
    w = 2 * np.pi * hz
    y = 1 / (load + lead_ohms + 1j * w * lead_henries) + 1j * w * (stray - DEFAULT_STRAY_FARADS)
    return 1 / y - (DEFAULT_LEAD_OHMS + 1j * w * DEFAULT_LEAD_HENRIES)


def open_stray(meter, source, freqs, sample_rate):
    """The stray capacitance the open calibration finds: the divider of the open ends read through a path
    that is off the curve by the bow, inverted with no stray capacitance and the default leads; the mean
    of the capacitances above 0.04 of the sample rate."""
    shunt, stray, _, _, bow = meter
    found = []
    for f in freqs:
        if f < LOW_SHARE * sample_rate:
            continue
        w = 2 * np.pi * f * 1e3
        zp = 1 / (1 / shunt + 1j * w * stray)
        h = 2 * zp / (source + zp) * np.exp(1j * np.radians(departure(f, bow)))
        zin = source * h / (2 - h)
        z = 1 / (1 / zin - 1 / SHUNT_OHMS) - (DEFAULT_LEAD_OHMS + 1j * w * DEFAULT_LEAD_HENRIES)
        if z.imag < -0.259 * abs(z):
            found.append(-1 / (w * z.imag))
    return np.mean(found)


def read_dump(path):
    rec = {'passes': []}
    with open(path, encoding='utf-8') as f:
        for line in f:
            v = line.split()
            if v[0] == 'meter':
                rec['meter'] = [float(x) for x in v[1:]]
            elif v[0] == 'settings':
                rec['sample_rate'], rec['gen_ohms'], rec['max_level'], rec['load_ohm'] = (float(x) for x in v[1:])
            elif v[0] == 'pass':
                rec['passes'].append({'name': v[1], 'sub': int(v[2]), 'ohms': float(v[3]), 'farads': float(v[4]),
                                      'source': float(v[5]), 'points': [], 'curve': []})
            elif v[0] == 'point':
                rec['passes'][-1]['points'].append([float(x) for x in v[1:]])
            elif v[0] == 'curve':
                rec['passes'][-1]['curve'].append((float(v[1]), float(v[2])))
            elif v[0] == 'calibration':
                rec['passes'][-1]['calibration'] = [float(x) for x in v[1:]]
    return rec


def describe(p):
    if p['ohms'] == 0:
        return 'short'
    if np.isinf(p['ohms']):
        return 'open'
    return f"{p['ohms']:g} Ohm" + (f" || {p['farads'] * 1e9:g} nF" if p['farads'] else '')


def check_reading(p, rel, degrees, table, meter=None):
    for f, r, x, zmod, c in p['points']:
        want = load_impedance(p['ohms'], p['farads'], f * 1e3)
        if meter is not None:
            want = uncalibrated(want, meter, f * 1e3)
            degrees = 0.5 + 5.5 * departure(f, meter[4])
        got = complex(r, x)
        table.append((p['name'], describe(p), f, zmod, abs(want), np.degrees(np.angle(got)), np.degrees(np.angle(want))))
        if want == 0:
            check(abs(got) < 0.1, f"{p['name']} {describe(p)} at {f} kHz: {abs(got):.4f} Ohm, not a short")
            continue
        check(abs(abs(got) - abs(want)) <= rel * abs(want),
              f"{p['name']} {describe(p)} at {f} kHz: |Z| {abs(got):.3f}, numpy {abs(want):.3f}")
        diff = np.degrees(np.angle(got / want))
        check(abs(diff) <= degrees, f"{p['name']} {describe(p)} at {f} kHz: phase {diff:.3f} degrees off")
        # The effective capacitance where the reactance is capacitive enough to count, in nF.
        if want.imag < -0.259 * abs(want):
            c_want = -1e9 / (2 * np.pi * f * 1e3 * want.imag)
            check(c != NONE and abs(c - c_want) <= 2 * rel * c_want + 0.01,
                  f"{p['name']} {describe(p)} at {f} kHz: C {c} nF, numpy {c_want:.4f}")
        # The graph window "Z, Ом" shows the same modulus (below 10 kHz several points share its pixel).
        shown = [y for xf, y in p['curve'] if abs(xf - f) < 2e-3]
        check(f < 10 or (len(shown) == 1 and abs(shown[0] - zmod) <= 1e-3 * zmod + 1e-3),
              f"{p['name']} {describe(p)} at {f} kHz: the Z graph shows {shown}, the pass {zmod}")


def main():
    binary = sys.argv[1]
    rec = run_dumped(binary, 'SelectiveRunTest.ImpedanceRun*', 'R9_SST_IMPEDANCE_DUMP', read_dump, 900)
    if rec is None:
        return 1
    shunt_ohms, shunt_farads, lead_ohms, lead_henries, bow = rec['meter']
    names = [p['name'] for p in rec['passes']]
    check(names[:4] == ['uncalibrated', 'open', 'short', 'load'] and names.count('z') >= 4, f'passes {names}')
    table = []
    cal_short = [0] * 6
    for p in rec['passes']:
        check(len(p['points']) == 7, f"{p['name']}: {len(p['points'])} points")
        cal = p['calibration']
        if p['name'] == 'uncalibrated':
            check_reading(p, 0.025, None, table, rec['meter'])
        elif p['name'] == 'open':
            check(cal[0] == 1, 'the open calibration is not valid after its pass')
            # Model units: 2 pi f[kHz] Cp is omega C, so Cp is the capacitance in farads x 1000.
            want = open_stray(rec['meter'], p['source'], [q[0] for q in p['points']], rec['sample_rate'])
            check(abs(cal[3] / 1000 - want) < 5e-12,
                  f'open calibration: stray capacitance {cal[3] / 1000 * 1e12:.2f} pF, numpy {want * 1e12:.2f} pF '
                  f'(the instrument {shunt_farads * 1e12:.2f} pF)')
            print(f'open calibration: stray capacitance {cal[3] / 1000 * 1e12:.2f} pF, numpy {want * 1e12:.2f} pF, '
                  f'the instrument {shunt_farads * 1e12:.2f} pF')
        elif p['name'] == 'short':
            cal_short = cal
            check(cal[1] == 1, 'the short calibration is not valid after its pass')
            check(abs(cal[4] - lead_ohms) < 0.05, f'short calibration: leads {cal[4]:.4f} Ohm, the instrument {lead_ohms}')
            check(abs(cal[5] / 1000 - lead_henries) < 0.1e-6,
                  f'short calibration: leads {cal[5] * 1e3:.4f} uH, the instrument {lead_henries * 1e6:.4f} uH')
        elif p['name'] == 'load':
            check(cal[2] == 1, 'the known-load calibration is not valid after its pass')
        else:
            check(cal[:3] == [1, 1, 1], f"{describe(p)} read without every calibration valid: {cal[:3]}")
            check_reading(p, 0.005, 0.5, table)
    print(f'leads after the short calibration: {cal_short[4]:.4f} Ohm, {cal_short[5] * 1e3:.4f} uH '
          f'(the instrument {lead_ohms} Ohm, {lead_henries * 1e6} uH)')
    print(f'{"pass":13} {"load":20} {"kHz":>8} {"|Z| read":>11} {"numpy":>11} {"deg read":>9} {"numpy":>9}')
    for name, load, f, got, want, phase, phase_want in table:
        print(f'{name:13} {load:20} {f:8.3f} {got:11.3f} {want:11.3f} {phase:9.3f} {phase_want:9.3f}')
    return finish('selective impedance', failures)


if __name__ == '__main__':
    sys.exit(main())
