// The web pages of the development service: the account's page that is
// drawn over the background, two live pages, and the link pages.

#include "accountservice.h"

#include <QMap>

namespace {

// The page background is transparent, so when it is drawn over the background only the fixed badge
// in the lower right shows. Its script refreshes the time once a second.
const char *const accountPage = R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>演示门店</title>
<style>
html, body { margin: 0; background: transparent; font-family: sans-serif; }
#badge { position: fixed; right: 60px; bottom: 60px; padding: 28px 44px;
  border-radius: 24px; background: rgba(10, 10, 10, 0.6); color: #f8fafc; }
#badge b { display: block; font-size: 64px; }
#time { font-size: 44px; color: #22d3ee; }
</style></head>
<body><div id="badge"><b>演示门店</b><span id="time"></span></div>
<script>
function tick() { document.getElementById('time').textContent = new Date().toLocaleTimeString(); }
tick(); setInterval(tick, 1000);
</script></body></html>
)";

// The clock fills the window with overflow hidden. Its font size is in vw units, so the text
// scales with the window width.
const char *const clockPage = R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>时钟</title>
<style>
html, body { margin: 0; height: 100%; overflow: hidden; background: linear-gradient(135deg, #0f172a, #1e1b4b);
  color: #f8fafc; font-family: sans-serif; display: flex; align-items: center; justify-content: center; }
#clock { font-size: 12vw; letter-spacing: 0.05em; white-space: nowrap; }
</style></head>
<body><div id="clock"></div>
<script>
function tick() { document.getElementById('clock').textContent = new Date().toLocaleTimeString(); }
tick(); setInterval(tick, 1000);
</script></body></html>
)";

// The gradient is three times the window size, and the flow keyframes slide its position back and
// forth over a 12 s cycle.
const char *const welcomePage = R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>欢迎屏</title>
<style>
/* The flow is the body's alone, drawn over the whole window: given to the
   root as well, it would show a second flow around a body only as wide as
   its heading, with hard edges where the two meet. */
html, body { margin: 0; height: 100%; overflow: hidden; font-family: sans-serif; }
body { background: linear-gradient(120deg, #06b6d4, #8b5cf6, #f97316); background-size: 300% 300%;
  animation: flow 12s ease infinite; display: flex; align-items: center; justify-content: center; }
h1 { color: white; font-size: 10vw; text-shadow: 0 0.05em 0.2em rgba(0,0,0,.4); }
@keyframes flow { 0% { background-position: 0% 50%; } 50% { background-position: 100% 50%; }
  100% { background-position: 0% 50%; } }
</style></head>
<body><h1>欢迎光临</h1></body></html>
)";

// A template for every link page. %1 appears twice and becomes both the title and the heading; %2
// is the paragraph. Every link page also links to the manual page.
const char *const linkPage = R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>%1</title>
<style>
body { margin: 0; padding: 32px; background: #0f172a; color: #e2e8f0; font-family: sans-serif; }
h1 { color: #22d3ee; font-size: 26px; }
a { color: #22d3ee; }
</style></head>
<body><h1>%1</h1><p>%2</p><p><a href="/pages/manual.html">使用手册</a></p></body></html>
)";

} // namespace

// Matches the exact, case-sensitive file name: first the three fixed pages, then the link table.
// Any other name gets a plain 404. The second argument is not read.
void AccountService::servePage(const QString &name, const QString &, HttpResponder &responder)
{
    // Static and const: built on the first call, then only read. Each entry maps a file name to
    // its title and its body text.
    static const QMap<QString, QPair<QString, QString>> linkPages{
        {QStringLiteral("register.html"), {QStringLiteral("注册账号"), QStringLiteral("开发服务的演示账号无需注册。")}},
        {QStringLiteral("getpass.html"), {QStringLiteral("找回密码"), QStringLiteral("演示账号的密码见项目说明。")}},
        {QStringLiteral("agreement.html"), {QStringLiteral("用户协议"), QStringLiteral("这是开发服务的示例协议文本。")}},
        {QStringLiteral("admin.html"), {QStringLiteral("管理后台"), QStringLiteral("开发服务没有管理后台。")}},
        {QStringLiteral("service.html"), {QStringLiteral("联系客服"), QStringLiteral("客服电话 400-800-1234。")}},
        {QStringLiteral("schedule.html"), {QStringLiteral("节目单"), QStringLiteral("19:00 开场 · 19:30 仪式 · 20:00 晚宴")}},
        {QStringLiteral("manual.html"), {QStringLiteral("使用手册"), QStringLiteral("选择素材，投放到屏幕。")}},
    };
    QByteArray page;
    if (name == QLatin1String("account.html"))
        page = accountPage;
    else if (name == QLatin1String("clock.html"))
        page = clockPage;
    else if (name == QLatin1String("welcome.html"))
        page = welcomePage;
    else if (linkPages.contains(name))
        page = QString::fromUtf8(linkPage)
                   .arg(linkPages[name].first, linkPages[name].second)
                   .toUtf8();
    // Every page text is non-empty, so an empty page can only mean that no name matched.
    if (page.isEmpty())
        responder.send(404, "text/plain", "not found");
    else
        responder.send(200, "text/html; charset=utf-8", page);
}
