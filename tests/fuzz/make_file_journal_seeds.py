#!/usr/bin/env python3
"""Writes the corpus seeds of r9_fuzz_file_journal: journals as the program writes them, their check lines
right, of one folder (every kind of note, uncommitted and committed, with a note appended after the check, names
that need percent-encoding) and of several folders, and damaged ones (cut short, a changed line, an older
format). The names are those the target lays out in the folder it plays the journals back in.
Usage: make_file_journal_seeds.py <tests/fixtures/fuzz folder>"""
import hashlib
import os
import sys

out = os.path.join(sys.argv[1], 'r9_fuzz_file_journal')
os.makedirs(out, exist_ok=True)


def journal(lines, header='r9-journal 2', appended=(), commit=False):
    body = '\n'.join([header] + lines) + '\n'
    text = body + f'check {1 + len(lines)} {hashlib.sha256(body.encode()).hexdigest()[:16]}\n'
    text += ''.join(line + '\n' for line in appended)
    return (text + ('commit\n' if commit else '')).encode()


every_note = ['replaced a.html a.html.~r9-kept~0000abcd', 'length b.html 5', 'bytes b.html 2 6f6c64',
              'created c.html 8', 'created c.html -1', 'finished-removes c.html', 'moved f.jpg b.html -1',
              'replaced b.html ']
seeds = {
    'every_note.bin': journal(every_note),
    'every_note_committed.bin': journal(every_note, commit=True),
    'picture_appended.bin': journal(['length b.html 0'], appended=['created f.jpg 7']),
    'picture_appended_committed.bin': journal(['length b.html 0'], appended=['created f.jpg 7'], commit=True),
    'encoded_names.bin': journal(['created %D0%BF%D1%80%D0%BE%D1%82%D0%BE%D0%BA%D0%BE%D0%BB%201.html 3',
                                  'length a%25b.html -1']),
    'folders.bin': journal(['folder /tmp/r9-fuzz-target', 'replaced a.html a.html.~r9-kept~0000abcd',
                            'moved f.jpg f.jpg 1', 'folder /tmp/r9-fuzz-work', 'finished-removes f.jpg'],
                           header='r9-folders 2', commit=True),
    'cut_short.bin': journal(every_note)[:-7],
    'changed_line.bin': journal(every_note).replace(b'length b.html 5', b'length b.html 0'),
    'older_format.bin': b'r9-journal 1\ncreated /tmp/a.html\n',
    # What the program writes now: what an append wrote, noted before and after the check, and the bytes an
    # overwrite put in place.
    'appended.bin': journal(['length b.html 5', 'appended b.html 5000 0123456789abcdef 4091:fedcba9876543210',
                             'length c.html -1', 'bytes b.html 2 6f6c64 00112233445566ff'],
                            header='r9-journal 3', appended=['created f.jpg 7', 'appended c.html 9 0123456789abcdef']),
    'entry.bin': journal(['entry 15.03.13%2010%3A22%3A05%20cable 15.03.13_10%3A22%3A05__1%22', 'length b.html 5',
                          'appended b.html 5000 x0123456789abcdef 4091:xfedcba9876543210 head:3c74723e',
                          'length c.html -1'],
                         header='r9-journal 3', appended=['appended c.html 9 x0123456789abcdef head:3c74723e']),
}
for name, data in seeds.items():
    with open(os.path.join(out, name), 'wb') as f:
        f.write(data)
