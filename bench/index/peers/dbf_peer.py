#!/usr/bin/python3
# The same workloads through python3-dbf, timed inside the interpreter:
#   dbf_peer.py append FILE N   creates FILE with the bench fields, appends N records
#   dbf_peer.py scan FILE       reads every field of every record
#   dbf_peer.py copy FILE TARGET  carries the live records of FILE into TARGET, a new
#                               structure (fields matched by name; three widened, one added)
# Prints "seconds <s> records <n>".
import sys
import time
import datetime

import dbf

FIELDS = "CL_CLAIM C(10); CL_TYPE C(1); CL_SEQ N(3,0); CL_DATE D; CL_AMOUNT N(12,2); CL_TEXT C(40)"
NEW_FIELDS = ("CL_CLAIM C(10); CL_TYPE C(1); CL_SEQ N(5,0); CL_DATE D; CL_AMOUNT N(14,2); "
              "CL_TEXT C(60); CL_NOTE C(20)")


def append(path, n):
    start = time.perf_counter()
    table = dbf.Table(path, FIELDS, dbf_type="db3")
    table.open(dbf.READ_WRITE)
    for i in range(n):
        table.append(("%010d" % (1000000 + i), "ABC"[i % 3], i % 1000,
                      datetime.date(2024, 1 + i % 12, 1 + i % 28), (i % 100000) / 100.0,
                      "converted charge"))
    table.close()
    return time.perf_counter() - start, n


def scan(path):
    start = time.perf_counter()
    table = dbf.Table(path)
    table.open(dbf.READ_ONLY)
    n = 0
    for record in table:
        for value in record:
            pass
        n += 1
    table.close()
    return time.perf_counter() - start, n


def copy(path, target):
    start = time.perf_counter()
    source = dbf.Table(path)
    source.open(dbf.READ_ONLY)
    table = dbf.Table(target, NEW_FIELDS, dbf_type="db3")
    table.open(dbf.READ_WRITE)
    common = [name for name in table.field_names if name in source.field_names]
    n = 0
    for record in source:
        if dbf.is_deleted(record):
            continue
        table.append(dict((name, record[name]) for name in common))
        n += 1
    table.close()
    source.close()
    return time.perf_counter() - start, n


if __name__ == "__main__":
    if sys.argv[1] == "append":
        s, n = append(sys.argv[2], int(sys.argv[3]))
    elif sys.argv[1] == "copy":
        s, n = copy(sys.argv[2], sys.argv[3])
    else:
        s, n = scan(sys.argv[2])
    print("seconds %.6f records %d" % (s, n))
