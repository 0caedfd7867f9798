#!/usr/bin/env python3
"""Writes the corpus seeds of r9_fuzz_scenario_files: a flags byte (bit 0 results file, bit 1 the
configuration adds a row, the bits above the row), then the scenario file and the configuration, each as
a little-endian 32-bit length and its bytes. The scenario files are INI texts in windows-1251 as the
program writes them, a results file with its protocol links and row results, and one legacy binary file;
the configurations come from the corpora of r9_fuzz_config_ini and r9_fuzz_legacy_config.
Usage: make_scenario_file_seeds.py <tests/fixtures/fuzz folder>"""
import os
import struct
import sys

fuzz = sys.argv[1]
out = os.path.join(fuzz, 'r9_fuzz_scenario_files')
os.makedirs(out, exist_ok=True)


def corpus(target, name):
    with open(os.path.join(fuzz, target, name), 'rb') as f:
        return f.read()


def ini(lines):
    return ('[Сценарий]\r\n' + ''.join(line + '\r\n' for line in lines)).encode('cp1251')


def row(n, name, extra=()):
    key = f'Конфигурация №{n}'
    return [f'{key} Имя={name}', f'{key} Прт=1', f'{key} уд.Прт=1', f'{key} Пауза=1', f'{key} N строк=2',
            f'{key} Сообщение при паузе #1=Подключите линию', f'{key} Сообщение при паузе #2=и нажмите OK',
            *(f'{key} {e}' for e in extra)]


results = ['Результаты: Состояние=3', 'Результаты: Норма Ок=1', 'Результаты: Качество=1.25',
           'Результаты: уд.Норма Ок=0', 'Результаты: уд.Качество=-0.5',
           'Результаты: M_Cnt0=cnt0_1.html#15.03.13_10:22:05__1',
           'Результаты: M_Data=150313 102205 _data_1.html#15.03.13_10:22:05__1',
           'Результаты: R_Cnt0=', 'Результаты: R_Data=']

scenario = ini(['Тип автоповтора сценария=2', 'Интервал автоповтора, сек=600', 'Количество автоповторов=3',
                'Комментарий=Проверка линии', 'Количество конфигураций=2', *row(1, 'a.cfg'), *row(2, 'sub\\b.cfg')])
results_file = ini(['Имя сценария=/gone/plan.scn', 'DirReport=/reports', 'NameIdx=_Start_1.html',
                    'Количество конфигураций=1', *row(1, 'a.cfg', results)])
damaged = ini(['Количество конфигураций=-5', 'Конфигурация №1 N строк=99999', 'Тип автоповтора сценария=x'])
many_rows = ini(['Количество конфигураций=40', *row(40, 'last.cfg', results)])

seeds = {
    'ini_add_first.bin': (0b10, scenario, corpus('r9_fuzz_config_ini', 'templates.cfg')),
    'ini_replace_second.bin': (0b100, scenario, corpus('r9_fuzz_config_ini', 'written.cfg')),
    'results_binary_config.bin': (0b1, results_file, corpus('r9_fuzz_legacy_config', 'legacy_v611.cfg')),
    'results_add_after.bin': (0b111, results_file, corpus('r9_fuzz_legacy_config', 'legacy_v604.cfg')),
    'damaged_refused_config.bin': (0b10, damaged, corpus('r9_fuzz_legacy_config', 'refused_v304.cfg')),
    'many_rows_cut_config.bin': (0b1 | (3 << 2), many_rows, corpus('r9_fuzz_legacy_config', 'cut_in_image.cfg')),
    'legacy_scenario.bin': (0b10, corpus('r9_fuzz_scenario_legacy', 'two_rows.scn'),
                            corpus('r9_fuzz_config_ini', 'damaged.cfg')),
}
for name, (flags, scenario_bytes, config) in seeds.items():
    with open(os.path.join(out, name), 'wb') as f:
        f.write(bytes([flags]) + struct.pack('<I', len(scenario_bytes)) + scenario_bytes +
                struct.pack('<I', len(config)) + config)
