#!/usr/bin/python3
# The same workloads through python3-dbf, timed inside the interpreter:
#   dbf_peer.py append FILE N   creates FILE with the bench fields, appends N records
#   dbf_peer.py scan FILE       reads every field of every record
# Prints "seconds <s> records <n>".
import sys
import time
import datetime

import dbf

FIELDS = "CL_CLAIM C(10); CL_TYPE C(1); CL_SEQ N(3,0); CL_DATE D; CL_AMOUNT N(12,2); CL_TEXT C(40)"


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


if __name__ == "__main__":
    if sys.argv[1] == "append":
        s, n = append(sys.argv[2], int(sys.argv[3]))
    else:
        s, n = scan(sys.argv[2])
    print("seconds %.6f records %d" % (s, n))
