"""Checks of the stand-in: every reply is cut the way the client cuts it.

Run with `python3 tests/standin/standin.py --self-test`. Each check starts the
real server as a child process on a free port, as the program tests do.
"""

import html.parser
import http.client
import os
import re
import socket
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import sites  # noqa: E402


class StandIn:
    def __init__(self, *args):
        self.process = subprocess.Popen([sys.executable, os.path.join(HERE, "standin.py"), "--port", "0", *args],
                                        stdout=subprocess.PIPE, text=True)
        first = self.process.stdout.readline().split()
        assert first and first[0] == "PORT", first
        self.port = int(first[1])

    def get(self, target, method="GET", body=None, timeout=5):
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=timeout)
        headers = {"Content-Type": "application/x-www-form-urlencoded"} if body else {}
        connection.request(method, target, body=body, headers=headers)
        response = connection.getresponse()
        data = response.read()
        connection.close()
        return response.status, response.getheader("Content-Type"), data

    def raw(self, request_bytes, timeout=5):
        with socket.create_connection(("127.0.0.1", self.port), timeout=timeout) as s:
            s.sendall(request_bytes)
            chunks = []
            while True:
                chunk = s.recv(65536)
                if not chunk:
                    return b"".join(chunks)
                chunks.append(chunk)

    def stop(self):
        self.process.terminate()
        code = self.process.wait(timeout=5)
        self.process.stdout.close()
        return code


# ---- the client's cuts, written again from their definitions


def text_between(text, start, end):
    a = text.lower().find(start.lower())
    if a < 0:
        return "获取失败"
    p = a + len(start)
    e = text.lower().find(end.lower(), p)
    return "获取失败" if e < 0 else text[p:e]


def mobile_fields(reply):
    t = reply.replace('"', "")
    prov = text_between(t.replace(",", ""), "prov:", "city:").replace("\r\n", "")
    city = text_between(t, "city:", "simtype:").replace(",", "").replace("\r\n", "")
    carrier = text_between(t, "simtype:", "}").replace(",", "").replace("\r\n", "")
    return prov, city, carrier


def collect_between(text, start, end):
    pieces, position, low = [], 0, text.lower()
    while True:
        a = low.find(start.lower(), position)
        if a < 0:
            return pieces
        position = a + len(start)
        e = low.find(end.lower(), position)
        if e >= 0:
            pieces.append(text[position:e])


class LegacySerializer(html.parser.HTMLParser):
    """The first TABLE's outerHTML as the browser control writes it: upper-case
    tags, source-order attributes, whitespace collapsed, and quotes only around
    values that need them (anything but letters and digits) or that belong to
    an attribute HTML does not define (such as train=)."""

    KNOWN = {"class", "id", "href", "src", "cellpadding", "cellspacing", "onmouseover", "onmouseout", "name"}
    VOID = {"br", "img", "input", "meta", "link", "hr"}

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.depth, self.out = 0, []

    def handle_starttag(self, tag, attrs):
        if tag == "table" and self.depth == 0 and not self.out:
            self.depth = 1
        elif self.depth and tag == "table":
            self.depth += 1
        if self.depth:
            written = []
            for name, value in attrs:
                simple = re.fullmatch(r"[A-Za-z0-9]+", value or "") and name in self.KNOWN
                written.append("%s=%s" % (name, value) if simple else '%s="%s"' % (name, value))
            self.out.append("<" + " ".join([tag.upper()] + written) + ">")

    def handle_endtag(self, tag):
        if self.depth and tag not in self.VOID:
            self.out.append("</%s>" % tag.upper())
            if tag == "table":
                self.depth -= 1
                if self.depth == 0:
                    self.depth = -1  # done: only the first table

    def handle_data(self, data):
        if self.depth > 0:
            self.out.append(re.sub(r"\s+", " ", data))

    @classmethod
    def first_table(cls, page):
        s = cls()
        s.feed(page)
        return "".join(s.out)


TIMETABLE_MARKERS = [
    ('<TR class=evens train="', '" '), ("<STRONG><BR>", "</STRONG></STRONG>"),
    ('ico01.gif">', "</A> <BR><A"), ('ico02.gif">', "</A></TD>"), ("class=fashi>", "</SPAN></TD>"),
    ("class=daoshi>", "</SPAN><BR>"), ("<TD><SPAN>", "<SPAN><BR>"), ("<SPAN><BR>", "</SPAN></SPAN></TD>"),
]


def timetable_rows(page):
    if "<table" not in page:
        return []
    table = LegacySerializer.first_table(page)
    columns = [collect_between(table, s, e) for s, e in TIMETABLE_MARKERS]
    return [tuple(c[i] if i < len(c) else "" for c in columns) for i in range(len(columns[0]))]


def first_div_text(page):
    m = re.search(r"<div[^>]*>(.*?)</div>", page, re.S)
    return None if m is None else re.sub(r"\s+", " ", re.sub(r"<[^>]+>", "", m.group(1))).strip()


def gbk_quote(text):
    return "".join("%%%02X" % b for b in text.encode("gbk"))


class Replies(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = StandIn("--version", "1.1")

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()

    def fetch_text(self, target, charset="gbk", **kw):
        status, _, body = self.server.get(target, **kw)
        self.assertEqual(status, 200, target)
        return body.decode(charset)

    def test_update_files(self):
        self.assertEqual(self.fetch_text("/tvl/bb.txt"), "1.1")
        log = self.fetch_text("/tvl/nr.txt")
        self.assertIn("更新日志\r\n", log)
        self.assertNotIn("\n", log.replace("\r\n", ""))

    def test_mobile(self):
        cases = [
            ("13800138000", ("北京", "北京", "中国移动")),
            ("15612345678", ("广东", "广州", "中国联通")),
            ("17012345678", ("浙江", "获取失败", "获取失败")),
            ("10000000000", ("获取失败", "获取失败", "获取失败")),
        ]
        for number, expected in cases:
            for blank in (" ", "%20"):
                url = "/phone/s?tn=phonejson&wd=%s&t=1297852905968%sHTTP/1.1" % (number, blank)
                reply = self.server.raw(("GET %s HTTP/1.1\r\nHost: x\r\n\r\n" % url).encode())
                body = reply.split(b"\r\n\r\n", 1)[1].decode("gbk")
                self.assertEqual(mobile_fields(body), expected, (number, blank))

    def test_landline_number_page(self):
        base = "http://127.0.0.1:%d" % self.server.port
        cases = [
            ("01062345678", base + "/dhpic/01062345678.png"),
            ("02164567890", base + "/dhpic/02164567890.gif"),
            ("02083456789", "越秀区中山五路219号"),
            ("02584567890", ""),       # one item only
            ("09991234567", None),     # no item
        ]
        for key, expected in cases:
            page = self.fetch_text("/dh/114.aspx?w=" + key, charset="utf-8")
            items = re.findall(r"'bb'>(.*?)</td>[^\s]*", page)
            if expected is None:
                self.assertEqual(items, [], key)
                continue
            e = items[1] if len(items) > 1 else ""
            if "/dhpic/" in e:
                e = re.sub('(?i)<img src="', base, e)
                e = re.sub('(?i)">', "", e)
                status, ctype, data = self.server.get(e[len(base):])
                signature = b"GIF89a" if e.endswith(".gif") else b"\x89PNG\r\n\x1a\n"
                self.assertEqual((status, ctype, data[:len(signature)]), (200, "image/" + e[-3:], signature))
            self.assertEqual(e, expected, key)

    def test_area_code_page(self):
        page = self.fetch_text("/qh/010.htm")
        words = first_div_text(page).split(" ")
        self.assertEqual(words[0], "北京")
        places = re.findall(r"[\s]*[^\x01-\x80]{2,}", words[1])
        self.assertEqual(places[:3], ["下辖区县", "东城区", "西城区"])
        self.assertIsNone(first_div_text(self.fetch_text("/qh/0999.htm")))

    def test_ip(self):
        cases = [("61.135.169.121", "北京市 联通"), ("1.2.3.4", "未知地区"), ("abc", None)]
        for address, expected in cases:
            page = self.fetch_text("/ips.asp?ip=" + address)
            a, b = page.find("本站主数据："), page.find("</li>")
            self.assertEqual(page[a + len("本站主数据："):b] if a >= 0 else None, expected, address)

    def test_timetable(self):
        three = timetable_rows(self.fetch_text("/shike/%s-%s/" % (gbk_quote("北京"), gbk_quote("上海"))))
        self.assertEqual(three[0], ("G1", "高速动车", "北京南", "上海虹桥", "09:00", "13:48", "4小时48分", "1318公里"))
        self.assertEqual([r[0] for r in three], ["G1", "G3", "D311"])
        four = timetable_rows(self.fetch_text("/shike/%s-%s/" % (gbk_quote("北京"), gbk_quote("广州"))))
        self.assertEqual([r[5] for r in four], ["18:02", "22:21", "07:40", ""])
        for pair in (("上海", "杭州"), ("火星", "月球"), ("", "")):
            page = self.fetch_text("/shike/%s-%s/" % tuple(gbk_quote(s) for s in pair))
            self.assertNotIn("<table", page, pair)

    def test_id_card(self):
        submit = "&submit=%CC%E1%BD%BB%B2%E9%D1%AF%C4%DA%C8%DD&action=do"
        pattern = "地址：(.*?)<br>性别：(.*?)<br>生日：(.*?)</body>"
        cases = [
            ("110101800101001", ("北京市东城区", "男", "1980年01月01日")),
            ("310101750615002", ("上海市黄浦区", "女", "1975年06月15日")),
            ("110108199003071238", ("北京市海淀区", "男", "1990年03月07日")),
            ("44030520000229058X", ("广东省深圳市南山区", "女", "2000年02月29日")),
            ("110108199003071239", None),   # wrong check digit
            ("999999800101001", None),      # unknown region
        ]
        for number, expected in cases:
            page = self.fetch_text("/card.php", method="POST", body="idc=" + number + submit)
            m = re.search(pattern, page)
            self.assertEqual(m.groups() if m else None, expected, number)

    def test_unknown_path_and_method(self):
        self.assertEqual(self.server.get("/nothing/here")[0], 404)
        self.assertEqual(self.server.get("/tvl/bb.txt", method="DELETE")[0], 405)


class Failures(unittest.TestCase):
    def test_modes(self):
        server = StandIn("--fail", "refuse:/tvl/bb", "--fail", "500:/tvl/nr", "--fail", "garbage:/ips",
                         "--fail", "cut:/qh/", "--fail", "huge:/dh/", "--fail", "hang:/card",
                         "--fail", "slow:300:/phone/")
        try:
            with self.assertRaises(http.client.RemoteDisconnected):
                server.get("/tvl/bb.txt")
            self.assertEqual(server.get("/tvl/nr.txt")[0], 500)
            self.assertEqual(server.get("/ips.asp?ip=8.8.8.8")[0], 200)
            with self.assertRaises(http.client.IncompleteRead):
                server.get("/qh/010.htm")
            connection = http.client.HTTPConnection("127.0.0.1", server.port, timeout=5)
            connection.request("GET", "/dh/114.aspx?w=1")
            response = connection.getresponse()
            self.assertEqual(response.getheader("Content-Length"), str(50 * 1024 * 1024))
            self.assertEqual(len(response.read(1 << 20)), 1 << 20)
            connection.close()
            with self.assertRaises(socket.timeout):
                server.get("/card.php", timeout=0.5)
            started = time.monotonic()
            self.assertEqual(server.get("/phone/s?wd=13800138000")[0], 200)
            self.assertGreaterEqual(time.monotonic() - started, 0.3)
        finally:
            self.assertEqual(server.stop(), 0)  # also with a request hanging

    def test_global_failure(self):
        server = StandIn("--fail", "500")
        try:
            self.assertEqual(server.get("/tvl/bb.txt")[0], 500)
            self.assertEqual(server.get("/qh/010.htm")[0], 500)
        finally:
            server.stop()


class Recording(unittest.TestCase):
    def test_file_and_control_endpoint_agree(self):
        with tempfile.TemporaryDirectory() as scratch:
            path = os.path.join(scratch, "requests.log")
            server = StandIn("--record", path)
            try:
                server.get("/tvl/bb.txt")
                server.get("/card.php", method="POST", body="idc=1&action=do")
                _, _, dump = server.get("/__standin/requests")
            finally:
                server.stop()
            with open(path, "rb") as f:
                self.assertEqual(f.read(), dump)
        entries = split_records(dump)
        self.assertEqual(len(entries), 2)
        self.assertTrue(entries[0].startswith(b"GET /tvl/bb.txt HTTP/1.1\r\n"))
        self.assertTrue(entries[1].endswith(b"\r\n\r\nidc=1&action=do"))

    def test_clear(self):
        server = StandIn()
        try:
            server.get("/tvl/bb.txt")
            server.get("/__standin/clear")
            self.assertEqual(server.get("/__standin/requests")[2], b"")
        finally:
            server.stop()


def split_records(dump):
    entries, at = [], 0
    while at < len(dump):
        line_end = dump.index(b"\n", at)
        _, number, length = dump[at:line_end].split(b" ")
        assert int(number) == len(entries) + 1
        entries.append(dump[line_end + 1: line_end + 1 + int(length)])
        at = line_end + 1 + int(length)
    return entries


def run():
    suite = unittest.defaultTestLoader.loadTestsFromModule(sys.modules[__name__])
    result = unittest.TextTestRunner(verbosity=1).run(suite)
    return 0 if result.wasSuccessful() else 1
