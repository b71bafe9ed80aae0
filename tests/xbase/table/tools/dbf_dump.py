#!/usr/bin/python3
"""Dumps a dBASE III table as the Python dbf module reads it, in the same
normalised form as xbase_dump.pl: one line per record,
recno deleted NAME=value ... (C: trailing blanks removed; N: fixed decimals;
D: YYYYMMDD; L: T/F; empty: NULL)."""
import sys

import dbf


def main(path):
    table = dbf.Table(path)
    table.open(dbf.READ_ONLY)
    try:
        names = table.field_names
        infos = [table.field_info(n) for n in names]
        for i, record in enumerate(table):
            out = [str(i + 1), '1' if dbf.is_deleted(record) else '0']
            for name, info in zip(names, infos):
                kind = chr(info.field_type) if isinstance(info.field_type, int) else str(info.field_type)
                value = record[name]
                if value is None or (kind == 'D' and not value):
                    text = 'NULL'
                elif kind == 'N':
                    text = '%.*f' % (info.decimal, value)
                elif kind == 'L':
                    text = 'T' if value else 'F'
                elif kind == 'D':
                    text = value.strftime('%Y%m%d')
                else:
                    text = str(value).rstrip(' ')
                out.append('%s=%s' % (name.upper(), text))
            print(' '.join(out))
    finally:
        table.close()


if __name__ == '__main__':
    main(sys.argv[1])
