#!/usr/bin/env python3
"""Submits a form of the status page as a browser would: reads the DOM that the browser
dumped (DOM_FILE), finds the form whose action is ACTION (and, when ITEM is given,
whose hidden "id" is ITEM), and POSTs all its fields to BASE + ACTION urlencoded.
Prints the answer's status and its Location, without following a redirect."""
import html.parser
import sys
import urllib.error
import urllib.parse
import urllib.request

dom_file, base, action, item = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4] if len(sys.argv) > 4 else ""


class Forms(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.forms, self.current = [], None

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        if tag == "form":
            self.current = {"action": attrs.get("action", ""), "method": attrs.get("method", "get"), "fields": {}}
        elif tag == "input" and self.current is not None and "name" in attrs:
            self.current["fields"][attrs["name"]] = attrs.get("value", "")

    def handle_endtag(self, tag):
        if tag == "form" and self.current is not None:
            self.forms.append(self.current)
            self.current = None


parser = Forms()
with open(dom_file, encoding="utf-8") as f:
    parser.feed(f.read())
chosen = [f for f in parser.forms if f["action"] == action and (not item or f["fields"].get("id") == item)]
if len(chosen) != 1 or chosen[0]["method"].lower() != "post":
    print("no single POST form for %s %s among %d forms" % (action, item, len(parser.forms)))
    sys.exit(1)


class NoRedirect(urllib.request.HTTPRedirectHandler):
    def redirect_request(self, *args, **kwargs):
        return None


data = urllib.parse.urlencode(chosen[0]["fields"]).encode("ascii")
try:
    answer = urllib.request.build_opener(NoRedirect).open(base + action, data=data, timeout=10)
    print(answer.status, answer.headers.get("Location", ""))
except urllib.error.HTTPError as e:
    print(e.code, e.headers.get("Location", ""))
