#!/usr/bin/env python3
"""Reads the Prometheus text at URL with prometheus_client's own parser and prints each
sample as one line "NAME{label=value,...} VALUE" (labels sorted), after a line
"family NAME TYPE" for each metric family. A text the parser refuses exits 1."""
import sys
import urllib.request

from prometheus_client.parser import text_string_to_metric_families

with urllib.request.urlopen(sys.argv[1], timeout=10) as response:
    text = response.read().decode("utf-8")
for family in text_string_to_metric_families(text):
    print("family %s %s" % (family.name, family.type))
    for sample in family.samples:
        labels = ",".join("%s=%s" % (k, v) for k, v in sorted(sample.labels.items()))
        print("%s{%s} %r" % (sample.name, labels, float(sample.value)))
