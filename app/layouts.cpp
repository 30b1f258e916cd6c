/*
 * Describes the main window, the six pages and the skin chooser as data and registers them,
 * followed by the event routines they name. Each function builds one WindowLayout. Control names
 * are the link to the page code, which finds its boxes and lists by the same text, and a handler
 * name must match a string in RegisterEventRoutines. The column order of a list matters as well,
 * because the pages write cells by column index.
 */
#include "app/layouts.h"

#include "app/event_routines.h"
#include "app/icons.h"
#include "platform/runtime/runtime.h"

namespace {

using K = ControlKind;

const char kHomeSummary[] =
    "Tavrel是一款集成了:\r\n\r\n【固定电话 手机号归属地】\r\n\r\n【IP归属地】【列车时刻表】\r\n\r\n"
    "查询的软件,软件简单易上手.";
// 18 characters less the "19" and the last one leave 15, the shorter of the two lengths that
// IsIdNumber looks for.
const char kIdCardNote[] =
    "18位身份证去掉其中的:19以及\r\n\r\n身份证最后一位(包含X)\r\n\r\n如:11111119111111X\r\n\r\n"
    "其中去掉其中的19和X就可以了.";

// Lists no controls of its own; the layout only names BuildMainWindow as its routine.
WindowLayout MainWindowLayout() {
  return {"MainWindow", 633, 442, 50, 50, "Tavrel", BorderKind::None, true, kNoColour, "BuildMainWindow"};
}

// CheckForUpdate overwrites 标签1, 标签2 and 编辑框1, so their texts here are only what stands there
// beforehand.
WindowLayout HomePageLayout() {
  WindowLayout w{"HomePage", 629, 339, 50, 50, "首页", BorderKind::Fixed, false, kNoColour, "CheckForUpdate"};
  // A row gives name, kind, parent, left, top, width, height and text, then style and the extras
  // of its kind. A null parent means the page itself. Positions count from the parent: 标签1 at 8,
  // 24 inside 分组框1 at 8, 88 lies at 16, 112 on the page. In these tables a group box stands ahead
  // of the controls placed in it.
  w.controls = {
      {"图片框1", K::PictureBox, nullptr, 8, 8, 188, 73, nullptr, kNoBorder, 0, {}, nullptr, &BannerBytes()},
      {"分组框1", K::GroupBox, nullptr, 8, 88, 192, 80, "版本信息"},
      {"标签1", K::Label, "分组框1", 8, 24, 120, 16, "最新版本号:"},
      {"标签2", K::Label, "分组框1", 8, 48, 104, 16, "本地版本号:"},
      {"分组框3", K::GroupBox, nullptr, 8, 176, 192, 128, "软件简介"},
      {"标签3", K::Label, "分组框3", 8, 24, 176, 96, kHomeSummary, kWraps},
      {"分组框2", K::GroupBox, nullptr, 208, 8, 408, 296, "更新日志"},
      {"编辑框1", K::Edit, "分组框2", 8, 16, 392, 272, "", kMultiLine | kVScroll},
  };
  return w;
}

WindowLayout MobilePageLayout() {
  WindowLayout w{"MobilePage", 629, 339, 50, 50, "Tavrel - 手机号归属地查询", BorderKind::Fixed, false, kNoColour};
  // The columns of the result list take 100 + 50 + 50 + 180 = 380 of its 400 units, so widening
  // one by more than 20 makes them exceed the list.
  w.controls = {
      {"标签6", K::Label, nullptr, 8, 10, 96, 16, "请输入手机号码:"},
      {"编辑框1", K::Edit, nullptr, 104, 8, 200, 20, "", kInputBox | kMultiLine, 11},
      {"按钮1", K::Button, nullptr, 312, 8, 50, 20, "查询", 0, 0, {}, "QueryMobileNumbers"},
      {"按钮2", K::Button, nullptr, 368, 8, 56, 20, "添加", 0, 0, {}, "AddMobileNumber"},
      {"分组框1", K::GroupBox, nullptr, 8, 40, 416, 264, "查询结果"},
      {"超级列表框1", K::ListView, "分组框1", 8, 16, 400, 240, nullptr, 0, 0,
       {{"号 码", 100, 0}, {"省 份", 50, 0}, {"市 区", 50, 0}, {"运营商", 180, 0}}},
      {"分组框2", K::GroupBox, nullptr, 432, 8, 192, 296, "查询号码列表"},
      {"超级列表框2", K::ListView, "分组框2", 8, 16, 176, 272, nullptr, 0, 0, {{"编 号", 50, 0}, {"号 码", 100, 0}}},
  };
  return w;
}

WindowLayout LandlinePageLayout() {
  WindowLayout w{"LandlinePage", 624, 339, 50, 50, nullptr, BorderKind::Default, false, kNoColour};
  // 编辑框1 is read as the area code and 编辑框2 as the number. 画板1 starts at 64, where 标签6 ends (8 +
  // 56), and receives either the address picture or its text. WebBrowser1 is hidden and also lies
  // below the page, at 368 against a height of 339; QueryAreaCode loads the area-code page in it
  // and reads the text from there, so it must stay although nobody sees it.
  w.controls = {
      {"标签1", K::Label, nullptr, 8, 8, 264, 16, "请输入您需要查询的电话号码:(格式:区号+号码)"},
      {"编辑框1", K::Edit, nullptr, 8, 40, 80, 20, "", kInputBox, 4},
      {"标签2", K::Label, nullptr, 96, 40, 8, 20, "-"},
      {"编辑框2", K::Edit, nullptr, 112, 40, 152, 20, "", kInputBox, 7},
      {"按钮1", K::Button, nullptr, 216, 72, 50, 24, "查询", 0, 0, {}, "QueryLandline"},
      {"分组框2", K::GroupBox, nullptr, 8, 112, 256, 192, "查询结果"},
      {"标签4", K::Label, "分组框2", 8, 16, 224, 24, "查询号码:"},
      {"标签5", K::Label, "分组框2", 8, 42, 224, 24, "所属市区:"},
      {"标签6", K::Label, "分组框2", 8, 72, 56, 24, "详细地址:"},
      {"画板1", K::Canvas, "分组框2", 64, 72, 150, 24, nullptr, kNoBorder},
      {"分组框1", K::GroupBox, nullptr, 280, 8, 336, 296, "区号信息"},
      {"标签3", K::Label, "分组框1", 8, 16, 168, 24, ""},
      {"编辑框3", K::Edit, "分组框1", 8, 40, 320, 248, "", kReadOnly | kMultiLine | kVScroll},
      {"WebBrowser1", K::WebBrowser, nullptr, 56, 368, 228, 180, nullptr, kHidden},
  };
  return w;
}

WindowLayout IpPageLayout() {
  WindowLayout w{"IpPage", 629, 339, 50, 50, nullptr, BorderKind::Default, false, kNoColour};
  // 超级列表框2 holds the addresses to look up and 超级列表框1 the answers. QueryIpAddresses writes the
  // address to column 0 and the location to column 1, in the order given here.
  w.controls = {
      {"标签1", K::Label, nullptr, 8, 8, 272, 16, "请输入需要查询的IP地址:(例格式:192.168.1.1)"},
      {"编辑框1", K::Edit, nullptr, 8, 32, 256, 20, "", kInputBox},
      {"按钮2", K::Button, nullptr, 160, 64, 48, 24, "添加", 0, 0, {}, "AddIpAddress"},
      {"按钮1", K::Button, nullptr, 216, 64, 48, 24, "查询", 0, 0, {}, "QueryIpAddresses"},
      {"分组框2", K::GroupBox, nullptr, 8, 104, 256, 200, "查询列表"},
      {"超级列表框2", K::ListView, "分组框2", 8, 16, 240, 176, nullptr, 0, 0, {{"IP地址", 220, 0}}},
      {"分组框1", K::GroupBox, nullptr, 272, 8, 336, 296, "查询结果"},
      {"超级列表框1", K::ListView, "分组框1", 8, 16, 320, 272, nullptr, 0, 0, {{"IP地址", 100, 0}, {"IP归属地", 200, 0}}},
  };
  return w;
}

WindowLayout TrainPageLayout() {
  WindowLayout w{"TrainPage", 629, 339, 50, 50, nullptr, BorderKind::Default, false, kNoColour, "SizeTrainList"};
  // 编辑框3 starts at 512, below the page height of 339, and so is out of view without being marked
  // hidden; WebBrowser1 is both hidden and outside, at 924 against a width of 629. The columns of
  // the list add up to 80 + 7 * 70 = 570 of its 604 units.
  w.controls = {
      {"编辑框1", K::Edit, nullptr, 12, 12, 80, 20, "", kInputBox},
      {"标签1", K::Label, nullptr, 96, 10, 16, 24, "到"},
      {"编辑框2", K::Edit, nullptr, 116, 12, 80, 20, "", kInputBox},
      {"按钮1", K::Button, nullptr, 204, 10, 56, 24, "查询", 0, 0, {}, "QueryTrains"},
      {"超级列表框1", K::ListView, nullptr, 0, 36, 604, 244, nullptr, 0, 0,
       {{"列车班次", 80, 0}, {"列车车型", 70, 1}, {"出发车站", 70, 1}, {"终点车站", 70, 1}, {"发车时间", 70, 1},
        {"到站时间", 70, 1}, {"行程时间", 70, 1}, {"行程路程", 70, 1}}},
      {"编辑框3", K::Edit, nullptr, 24, 512, 308, 456, "", kInputBox | kMultiLine | kVScroll},
      {"WebBrowser1", K::WebBrowser, nullptr, 924, 288, 352, 288, nullptr, kHidden},
  };
  return w;
}

WindowLayout IdCardPageLayout() {
  WindowLayout w{"IdCardPage", 634, 334, 50, 50, nullptr, BorderKind::Default, false, kNoColour};
  // 超级列表框2 collects the numbers and 超级列表框1 shows the answers. QueryIdNumbers inserts each result
  // row with the number as its text and then writes address, sex and birthday to columns 1 to 3,
  // so these headings must keep their order.
  w.controls = {
      {"标签1", K::Label, nullptr, 8, 16, 224, 16, "请输入身份证号(目前仅支持15位老号码):", kWraps},
      {"编辑框1", K::Edit, nullptr, 232, 13, 216, 20, "", kInputBox},
      {"按钮1", K::Button, nullptr, 456, 10, 48, 24, "查询", 0, 0, {}, "QueryIdNumbers"},
      {"按钮2", K::Button, nullptr, 512, 10, 72, 24, "添加到列表", 0, 0, {}, "AddIdNumber"},
      {"分组框1", K::GroupBox, nullptr, 8, 48, 424, 256, "查询结果"},
      {"超级列表框1", K::ListView, "分组框1", 8, 16, 408, 232, nullptr, 0, 0,
       {{"身份证号码", 120, 0}, {"地址", 120, 0}, {"性别", 40, 0}, {"生日", 100, 0}}},
      {"分组框2", K::GroupBox, nullptr, 440, 48, 184, 128, "查询列表"},
      {"超级列表框2", K::ListView, "分组框2", 8, 16, 168, 104, nullptr, 0, 0, {{"身份证号码", 150, 0}}},
      {"分组框3", K::GroupBox, nullptr, 440, 184, 184, 120, "特别注明:"},
      {"标签2", K::Label, "分组框3", 8, 16, 168, 88, kIdCardNote, kWraps},
  };
  return w;
}

// The last three strings name the routines for creation, size change and destruction; the other
// windows here name at most the first.
WindowLayout SkinChooserLayout() {
  return {"SkinChooser", 218, 173, 200, 50, nullptr, BorderKind::None, true, RGB(255, 255, 255),
          "OnChooserCreated", "OnChooserSizeChanged", "OnChooserDestroy"};
}

}  // namespace

void RegisterLayouts() {
  // The layouts are temporaries that end with this loop, so a pointer kept to one of them would
  // dangle. The texts they point to are literals and constant arrays and outlive it.
  for (const WindowLayout& layout : {MainWindowLayout(), HomePageLayout(), MobilePageLayout(), LandlinePageLayout(),
                                     IpPageLayout(), TrainPageLayout(), IdCardPageLayout(), SkinChooserLayout()})
    RegisterLayout(layout);
  RegisterEventRoutines();
}
