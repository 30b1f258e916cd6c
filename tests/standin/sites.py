"""The stand-in sites: their data tables and the pages they answer with.

Each answer is (status, content type, body bytes). Pages are written as the
sites write them: pretty-printed HTML with head, scripts and navigation.
GBK everywhere but the phone directory's number page, which is UTF-8.
"""

import datetime
import html
import os
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))
PICTURE_DIR = os.path.join(HERE, "dhpic")

GBK_HTML = "text/html; charset=gb2312"

# ---------------------------------------------------------------- data tables

# mobile number -> (province, city, carrier); carrier None: the reply has no simtype
MOBILES = {
    "13800138000": ("北京", "北京", "中国移动"),
    "13912345678": ("江苏", "南京", "中国移动"),
    "15612345678": ("广东", "广州", "中国联通"),
    "18912345678": ("上海", "上海", "中国电信"),
    "17012345678": ("浙江", "杭州", None),
}

# IP address -> location as the site's main data shows it
IPS = {
    "61.135.169.121": "北京市 联通",
    "202.96.128.86": "广东省广州市 电信",
    "218.2.135.1": "江苏省南京市 电信",
    "8.8.8.8": "美国 加利福尼亚州",
    "127.0.0.1": "本机地址",
    "192.168.1.1": "局域网 对方和您在同一内部网",
}

# area code -> (city, places shared by the code)
AREA_CODES = {
    "010": ("北京", ["东城区", "西城区", "朝阳区", "海淀区", "丰台区", "石景山区", "通州区", "昌平区"]),
    "020": ("广州", ["越秀区", "荔湾区", "海珠区", "天河区", "白云区", "黄埔区", "番禺区"]),
    "021": ("上海", ["黄浦区", "徐汇区", "长宁区", "静安区", "普陀区", "虹口区", "浦东新区"]),
    "025": ("南京", ["玄武区", "秦淮区", "建邺区", "鼓楼区", "栖霞区", "江宁区"]),
    "0571": ("杭州", ["上城区", "拱墅区", "西湖区", "滨江区", "萧山区", "余杭区"]),
}

# area code + number -> (number as shown, address, owner); the address is a
# picture under /dhpic/ when a file of that name exists there, else text.
# An owner of None gives a page with the number row alone.
LANDLINES = {
    "01062345678": ("010-62345678", "picture:01062345678.png", "中关村科技大厦物业服务中心"),
    "02164567890": ("021-64567890", "picture:02164567890.gif", "徐汇区图书馆"),
    "02083456789": ("020-83456789", "越秀区中山五路219号", "越秀区青少年宫"),
    "057187654321": ("0571-87654321", "西湖区文三路90号", "文三路邮政支局"),
    "02584567890": ("025-84567890", None, None),
    # Seven-digit numbers, as the program's number box takes them.
    "0106234567": ("010-6234567", "picture:01062345678.png", "中关村科技大厦物业服务中心"),
    "0216456789": ("021-6456789", "picture:02164567890.gif", "徐汇区图书馆"),
    "0208345678": ("020-8345678", "越秀区中山五路219号", "越秀区青少年宫"),
    "0258456789": ("025-8456789", None, None),
}

# (from, to) -> trains; each train: number, type, departure and terminal
# station, departure and arrival time (None: the row lacks that column),
# travel time, distance.  A pair mapped to None has a page without a table.
TRAINS = {
    ("北京", "上海"): [
        ("G1", "高速动车", "北京南", "上海虹桥", "09:00", "13:48", "4小时48分", "1318公里"),
        ("G3", "高速动车", "北京南", "上海", "14:00", "18:33", "4小时33分", "1318公里"),
        ("D311", "动车组", "北京南", "上海", "21:23", "07:13", "9小时50分", "1463公里"),
    ],
    ("北京", "广州"): [
        ("G79", "高速动车", "北京西", "广州南", "10:00", "18:02", "8小时2分", "2298公里"),
        ("G65", "高速动车", "北京西", "广州南", "13:08", "22:21", "9小时13分", "2298公里"),
        ("Z35", "直达特快", "北京西", "广州", "20:10", None, "20小时50分", "2294公里"),
        ("T15", "特快", "北京西", "广州", "11:08", "07:40", "20小时32分", "2294公里"),
    ],
    ("上海", "杭州"): None,
}
KNOWN_STATIONS = {"北京", "上海", "广州", "杭州", "南京", "北京南", "上海虹桥"}

# first six digits of an ID-card number -> the address the form shows
ID_REGIONS = {
    "110101": "北京市东城区",
    "110108": "北京市海淀区",
    "310101": "上海市黄浦区",
    "320102": "江苏省南京市玄武区",
    "330106": "浙江省杭州市西湖区",
    "440305": "广东省深圳市南山区",
}

UPDATE_LOG = ("Tavrel 更新日志\r\n"
              "\r\n"
              "1.0 (2011-02-18)\r\n"
              "1. 首个公开版本.\r\n"
              "2. 支持手机号码、固定电话、IP地址、列车时刻和身份证查询.\r\n"
              "3. 支持多种皮肤.\r\n")

# ---------------------------------------------------------------- helpers


def decode_key(raw):
    """Bytes a client sent (%-escapes undone) as text: UTF-8 when it is valid, else GBK."""
    for charset in ("utf-8", "gbk"):
        try:
            return raw.decode(charset)
        except UnicodeDecodeError:
            pass
    return raw.decode("gbk", "replace")


def query_value(query, name):
    """The value of name in an urlencoded query or form, decoded; '' when absent."""
    for pair in query.split("&"):
        key, _, value = pair.partition("=")
        if key == name:
            return decode_key(urllib.parse.unquote_to_bytes(value.replace("+", " ").encode("latin-1")))
    return ""


def html_page(title, body, charset="gb2312", script=""):
    head_script = ""
    if script:
        head_script = ('  <script type="text/javascript">\n'
                       + "".join("    " + line + "\n" for line in script.strip("\n").split("\n"))
                       + "  </script>\n")
    return ("<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
            "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">\n"
            "<html xmlns=\"http://www.w3.org/1999/xhtml\">\n"
            "<head>\n"
            "  <meta http-equiv=\"Content-Type\" content=\"text/html; charset=%s\" />\n"
            "  <title>%s</title>\n"
            "  <link rel=\"stylesheet\" type=\"text/css\" href=\"/css/style.css\" />\n"
            "%s"
            "</head>\n"
            "<body>\n"
            "%s"
            "</body>\n"
            "</html>\n") % (charset, title, head_script, indent(body, 2))


def indent(block, by):
    pad = " " * by
    return "".join(pad + line + "\n" if line else "\n" for line in block.strip("\n").split("\n"))


def gbk_page(title, body, script=""):
    return 200, GBK_HTML, html_page(title, body, script=script).encode("gbk", "xmlcharrefreplace")


STATS_SCRIPT = """
var visits = visits || [];
function countVisit(page) {
  visits.push(page);
  return true;
}
"""


def error_page(code):
    title = {404: "无法找到该页", 405: "不允许此方法", 500: "服务器内部错误"}.get(code, "错误")
    body = ('<h1>%s</h1>\n<p>HTTP 错误 %d</p>\n<hr />\n<p class="foot">Web 服务器</p>'
            % (title, code))
    return html_page(title, body).encode("gbk")


def not_found():
    return 404, GBK_HTML, error_page(404)


# ---------------------------------------------------------------- update server


def update_version(version):
    return 200, "text/plain", version


def update_log():
    return 200, "text/plain; charset=gb2312", UPDATE_LOG.encode("gbk")


# ---------------------------------------------------------------- mobile service


def mobile_reply(number):
    # One key per line, CR LF between lines, keys in the order the client cuts them.
    lines = ['{"status":"0","t":"1297852905968",']
    entry = MOBILES.get(number)
    if entry is None:
        lines += ['"data":[],', '"msg":"未找到该号码的归属地信息"', "}"]
    else:
        province, city, carrier = entry
        lines += ['"data":{', '"mobile":"%s",' % number, '"areacode":"",', '"prov":"%s",' % province]
        lines += ['"city":"%s",' % city, '"simtype":"%s"' % carrier] if carrier else ['"city":"%s"' % city]
        lines += ["}}"]
    return 200, "text/javascript; charset=gbk", "\r\n".join(lines).encode("gbk") + b"\r\n"


# ---------------------------------------------------------------- phone directory

DIRECTORY_SCRIPT = """
function checkForm(f) {
  if (f.w.value == '') { alert('请输入号码'); return false; }
  return true;
}
"""


def directory_nav():
    return ('<div class="top">\n'
            '  <a href="/">电话号码查询</a> | <a href="/qh/">区号查询</a> | <a href="/yb/">邮编查询</a>\n'
            '</div>\n'
            '<form action="/dh/114.aspx" method="get" onsubmit="return checkForm(this)">\n'
            '  <input type="text" name="w" value="" /> <input type="submit" value="查询" />\n'
            '</form>\n')


def address_cell(address):
    if address.startswith("picture:"):
        return '<img src="/dhpic/%s">' % address[len("picture:"):]
    return address


def number_page(key):
    entry = LANDLINES.get(key)
    if entry is None:
        result = '<p class="none">对不起，没有找到号码 %s 的相关信息。</p>\n' % html.escape(key)
    else:
        shown, address, owner = entry
        rows = ["<tr><td class='aa'>电话号码：</td><td class='bb'>%s</td></tr>" % shown]
        if address is not None:
            rows.append("<tr><td class='aa'>详细地址：</td><td class='bb'>%s</td></tr>" % address_cell(address))
        if owner is not None:
            rows.append("<tr><td class='aa'>单位名称：</td><td class='bb'>%s</td></tr>" % owner)
        result = '<table class="result" cellspacing="0">\n' + indent("\n".join(rows), 2) + "</table>\n"
    body = directory_nav() + '<div class="main">\n' + indent(result, 2) + "</div>\n"
    page = html_page("号码查询结果 - 电话号码查询", body, charset="utf-8", script=DIRECTORY_SCRIPT)
    return 200, "text/html; charset=utf-8", page.encode("utf-8")


def area_code_page(code):
    entry = AREA_CODES.get(code)
    header = ('<h1 class="logo">区号查询</h1>\n'
              '<p class="nav"><a href="/">首页</a> | <a href="/qh/">全国区号</a> | <a href="/dh/114.aspx">号码查询</a></p>\n')
    if entry is None:
        # No DIV on this page at all: the client reads the first DIV as the answer.
        body = header + '<p class="none">您查询的区号 %s 不存在，请检查后重新输入。</p>\n' % html.escape(code)
        return gbk_page("区号查询", body)
    city, places = entry
    body = (header
            + '<div class="qh">%s 下辖区县:%s</div>\n' % (city, ",".join(places))
            + '<div class="foot">\n  <p>数据仅供参考</p>\n</div>\n')
    return gbk_page("%s区号%s" % (city, code), body, script=STATS_SCRIPT)


def picture(name):
    path = os.path.join(PICTURE_DIR, os.path.basename(name))
    if not name or not os.path.isfile(path):
        return not_found()
    with open(path, "rb") as f:
        data = f.read()
    return 200, "image/gif" if name.endswith(".gif") else "image/png", data


# ---------------------------------------------------------------- IP site


def is_ipv4(text):
    parts = text.split(".")
    return len(parts) == 4 and all(p.isdigit() and len(p) <= 3 and int(p) <= 255 for p in parts)


def ip_page(address):
    # The navigation holds no list items: the client cuts up to the first "</li>".
    body = ('<div class="nav"><a href="/">首页</a> | <a href="/ips.asp">IP查询</a> | <a href="/sj.asp">手机号查询</a></div>\n'
            '<form action="/ips.asp" method="get">\n'
            '  <input type="text" name="ip" value="%s" />\n'
            '  <input type="submit" value="查询" />\n'
            '</form>\n') % html.escape(address)
    if not is_ipv4(address):
        body += '<p class="err">您输入的IP地址格式有误，请重新输入。</p>\n'
    else:
        location = IPS.get(address, "未知地区")
        body += ('<h2>您查询的IP：%s</h2>\n'
                 '<ul class="ul1">\n'
                 '  <li>本站主数据：%s</li>\n'
                 '  <li>参考数据一：%s</li>\n'
                 '</ul>\n') % (html.escape(address), location, location)
    return gbk_page("IP地址查询", body, script=STATS_SCRIPT)


# ---------------------------------------------------------------- timetable site


def train_row(train):
    number, kind, start, end, leave, arrive, duration, distance = train
    arrival = '<td><span class="daoshi">%s</span><br>当日到达</td>' % arrive if arrive else "<td>--</td>"
    cells = [
        '<td><strong><a href="/checi/%s/">%s</a><strong><br>%s</strong></strong></td>' % (number, number, kind),
        '<td><a href="/zhan/%s/"><img src="/images/ico01.gif">%s</a> <br><a href="/zhan/%s/"><img src="/images/ico02.gif">%s</a></td>'
        % (start, start, end, end),
        '<td><span class="fashi">%s</span></td>' % leave,
        arrival,
        "<td><span>%s<span><br>%s</span></span></td>" % (duration, distance),
    ]
    return ('<tr class="evens" train="%s" onmouseover="this.className=\'over\'" onmouseout="this.className=\'evens\'">\n'
            % number + indent("\n".join(cells), 2) + "</tr>\n")


def timetable_page(origin, destination):
    header = ('<div class="header">\n'
              '  <a href="/" class="logo">列车时刻表</a>\n'
              '  <span class="links"><a href="/shike/">时刻查询</a> | <a href="/checi/">车次查询</a> | <a href="/zhan/">车站查询</a></span>\n'
              '</div>\n'
              '<form action="/shike/" method="get" class="search">\n'
              '  <input type="text" name="from" value="%s" /> 到 <input type="text" name="to" value="%s" />\n'
              '  <input type="submit" value="查询" />\n'
              '</form>\n') % (html.escape(origin), html.escape(destination))
    pair = (origin, destination)
    if pair not in TRAINS:
        pair = (html.escape(origin), html.escape(destination))
        if origin in KNOWN_STATIONS and destination in KNOWN_STATIONS:
            message = "暂无 %s 到 %s 的列车信息。" % pair
        else:
            message = "没有找到车站“%s”或“%s”，请检查站名。" % pair
        body = header + '<div class="msg">%s</div>\n' % message
        return gbk_page("列车时刻查询", body, script=STATS_SCRIPT)
    trains = TRAINS[pair]
    if trains is None:
        body = header + '<div class="msg">%s 到 %s 没有直达列车，建议在南京中转。</div>\n' % pair
        return gbk_page("%s到%s列车时刻表" % pair, body, script=STATS_SCRIPT)
    rows = ("<tr class=\"head\">\n  <th>车次/车型</th>\n  <th>始发/终点</th>\n  <th>发车</th>\n"
            "  <th>到站</th>\n  <th>历时/里程</th>\n</tr>\n") + "".join(train_row(t) for t in trains)
    table = '<table class="shike" cellpadding="0" cellspacing="0">\n' + indent(rows, 2) + "</table>\n"
    related = ('<table class="related">\n'
               '  <tr><td><a href="/shike/%s-%s/">%s到%s</a></td></tr>\n'
               '</table>\n') % (destination, origin, destination, origin)
    body = (header + '<h2>%s到%s的列车 (共%d趟)</h2>\n' % (origin, destination, len(trains))
            + table + '<div class="tip">以上信息仅供参考，请以车站公告为准。</div>\n' + related)
    return gbk_page("%s到%s列车时刻表" % pair, body, script=STATS_SCRIPT)


def timetable(path):
    # "/shike/<from>-<to>/", the station names %-escaped GBK (or raw bytes)
    inner = path[len("/shike/"):]
    if not inner.endswith("/"):
        return not_found()
    names = decode_key(urllib.parse.unquote_to_bytes(inner[:-1].encode("latin-1")))
    origin, _, destination = names.partition("-")
    return timetable_page(origin, destination)


# ---------------------------------------------------------------- ID-card form

ID_WEIGHTS = (7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2)


def id_check_digit(first17):
    return "10X98765432"[sum(int(d) * w for d, w in zip(first17, ID_WEIGHTS)) % 11]


def id_facts(number):
    """(address, sex, birthday) for a valid number of a known region, else an error text."""
    number = number.upper()
    if len(number) == 15 and number.isdigit():
        born, sequence = "19" + number[6:12], number[14]
    elif len(number) == 18 and number[:17].isdigit():
        if id_check_digit(number[:17]) != number[17]:
            return "身份证号码校验码错误"
        born, sequence = number[6:14], number[16]
    else:
        return "身份证号码位数不正确"
    region = ID_REGIONS.get(number[:6])
    if region is None:
        return "没有找到该身份证号码的地区信息"
    try:
        day = datetime.date(int(born[:4]), int(born[4:6]), int(born[6:8]))
    except ValueError:
        return "身份证号码中的出生日期不正确"
    sex = "男" if int(sequence) % 2 else "女"
    return region, sex, "%d年%02d月%02d日" % (day.year, day.month, day.day)


ID_FORM = ('<form action="/card.php" method="post" name="form1">\n'
           '  <input type="text" name="idc" maxlength="18" />\n'
           '  <input type="hidden" name="action" value="do" />\n'
           '  <input type="submit" name="submit" value="提交查询内容" />\n'
           '</form>\n')

ID_NAV = ('<div class="top"><a href="/">首页</a> | <a href="/card.php">身份证查询</a> | '
          '<a href="/ips.asp">IP查询</a></div>\n')


def id_card(request):
    form = request.body.decode("latin-1") if request.method == "POST" else ""
    if query_value(form, "action") != "do":
        return gbk_page("身份证号码查询", ID_NAV + ID_FORM)
    facts = id_facts(query_value(form, "idc"))
    head = html_page("身份证号码查询结果", ID_NAV + ID_FORM + '<h2>查询结果</h2>\n', script=STATS_SCRIPT)
    head = head[: head.rindex("</body>")]
    if isinstance(facts, str):
        tail = '<p class="err">%s</p>\n</body>\n</html>\n' % facts
    else:
        # The script writes the result and the closing tag on one line.
        tail = "地址：%s<br>性别：%s<br>生日：%s</body>\n</html>\n" % facts
    return 200, GBK_HTML, (head + tail).encode("gbk", "xmlcharrefreplace")


# ---------------------------------------------------------------- routing

GIF_DOT = bytes.fromhex("47494638396101000100800000000000ffffff21f90401000000002c00000000010001000002024401003b")


def answer(request, version):
    path = request.path
    query = request.target.partition("?")[2]
    if path == "/tvl/bb.txt":
        return update_version(version)
    if path == "/tvl/nr.txt":
        return update_log()
    if path == "/phone/s":
        # The client's URL carries " HTTP/1.1" after the t value; wd comes first.
        return mobile_reply(query_value(query.split(" ")[0].split("%20")[0], "wd"))
    if path == "/dh/114.aspx":
        return number_page(query_value(query, "w"))
    if path.startswith("/qh/") and path.endswith(".htm"):
        return area_code_page(path[len("/qh/"):-len(".htm")])
    if path.startswith("/dhpic/"):
        return picture(path[len("/dhpic/"):])
    if path == "/ips.asp":
        return ip_page(query_value(query, "ip"))
    if path.startswith("/shike/"):
        return timetable(path)
    if path == "/card.php":
        return id_card(request)
    if path in ("/images/ico01.gif", "/images/ico02.gif"):
        return 200, "image/gif", GIF_DOT
    return not_found()
