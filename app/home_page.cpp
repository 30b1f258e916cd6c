/*
 * Shows the published version, the local version and the change log, then offers the download in
 * the browser when the published text sorts later. Each Fetch is a request of its own to the
 * update server.
 */
#include "app/home_page.h"

#include "app/globals.h"
#include "app/settings.h"
#include "platform/runtime/gbk.h"
#include "platform/runtime/runtime.h"

namespace {

const char kLocalVersion[] = "1.0";

Text Fetch(const char* path) { return BytesToText(HttpGetUrl(ServiceBase("UpdateServer") + path)); }

}  // namespace

// "1.1" against "1.0" differs at the third byte and gives true. Equal texts give false, and so
// does an empty published text, so an empty reply raises no question.
bool IsNewerVersion(const Text& published, const Text& local) {
  // std::string compares as unsigned bytes, the shorter prefix first.
  return published.compare(local) > 0;
}

void CheckForUpdate() {
  const ControlRef latest_label{"HomePage", GBK("标签1")};
  const ControlRef local_label{"HomePage", GBK("标签2")};
  const ControlRef log_box{"HomePage", GBK("编辑框1")};

  SetText(latest_label, GBK("最新版本:") + Fetch("/tvl/bb.txt"));
  SetText(local_label, GBK("本地版本:") + kLocalVersion);
  SetText(log_box, Fetch("/tvl/nr.txt"));

  LatestVersion = Fetch("/tvl/bb.txt");
  if (!IsNewerVersion(LatestVersion, kLocalVersion)) return;

  Text question = GBK("发现新版本:") + Fetch("/tvl/bb.txt") + GBK("是否升级?");
  if (ShowMessageBox(question, GBK("提示"), MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  OpenUrlInBrowser(DownloadServerWithPort() + "/Brenholt/tvl.rar");
}
