<?xml version='1.0' encoding='utf-8'?>
<TS version="2.1" language="zh_CN">
<context>
    <name>BlackLightPage</name>
    <message>
        <source>Black Light</source>
        <translation>背光</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>应用</translation>
    </message>
</context>
<context>
    <name>BuzzerPage</name>
    <message>
        <source>Buzzer</source>
        <translation>蜂鸣器</translation>
    </message>
    <message>
        <source>Beep for clicked</source>
        <translation>点击时蜂鸣</translation>
    </message>
    <message>
        <source>Beep for unACK alarms continuely</source>
        <translation>未确认报警持续蜂鸣</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>应用</translation>
    </message>
</context>
<context>
    <name>ComboxMessage</name>
    <message>
        <source>Datalog</source>
        <translation>数据记录</translation>
    </message>
    <message>
        <source>AlarmLog</source>
        <translation>报警记录</translation>
    </message>
    <message>
        <source>OperationRecord</source>
        <translation>操作记录</translation>
    </message>
    <message>
        <source>All Recipes</source>
        <translation>所有配方</translation>
    </message>
</context>
<context>
    <name>ConfigPanel</name>
    <message>
        <source>Control Panel</source>
        <translation>控制面板</translation>
    </message>
    <message>
        <source>Do you want to reboot the device?</source>
        <translation>确定要重启设备吗?</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>返回</translation>
    </message>
</context>
<context>
    <name>DlgClickChecker</name>
    <message>
        <source>release to enter calibration</source>
        <translation>松开进入校准</translation>
    </message>
    <message>
        <source>release to enter settings panel</source>
        <translation>松开进入设置面板</translation>
    </message>
    <message>
        <source>long press to enter calibration or settings panel</source>
        <translation>长按进入校准或设置面板</translation>
    </message>
</context>
<context>
    <name>DownloadPasswordPage</name>
    <message>
        <source>Please input download password</source>
        <translation>请输入下载密码</translation>
    </message>
    <message>
        <source>Download Password:</source>
        <translation>下载密码:</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>是</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>input password is wrong</source>
        <translation>输入的密码错误</translation>
    </message>
</context>
<context>
    <name>FileFilterDialog</name>
    <message>
        <source>Serach</source>
        <translation>搜索</translation>
    </message>
</context>
<context>
    <name>LanguagePage</name>
    <message>
        <source>Language</source>
        <translation>语言</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>应用</translation>
    </message>
</context>
<context>
    <name>LoginPage</name>
    <message>
        <source>Login</source>
        <translation>登录</translation>
    </message>
    <message>
        <source>Enter Calibrate countdown:</source>
        <translation>进入校准倒计时:</translation>
    </message>
    <message>
        <source>HMI device type:</source>
        <translation>HMI设备型号:</translation>
    </message>
    <message>
        <source>PanelRuntime version:</source>
        <translation>PanelRuntime版本:</translation>
    </message>
    <message>
        <source>PanelAutoStart version:</source>
        <translation>PanelAutoStart版本:</translation>
    </message>
    <message>
        <source>Enter password:</source>
        <translation>输入密码:</translation>
    </message>
    <message>
        <source>Password error!</source>
        <translation>密码错误!</translation>
    </message>
</context>
<context>
    <name>MainPanel</name>
    <message>
        <source>Time/TimeZone</source>
        <translation>时间/时区</translation>
    </message>
    <message>
        <source>Security</source>
        <translation>安全</translation>
    </message>
    <message>
        <source>Black Light</source>
        <translation>背光</translation>
    </message>
    <message>
        <source>Buzzer</source>
        <translation>蜂鸣器</translation>
    </message>
    <message>
        <source>Download</source>
        <translation>下载</translation>
    </message>
    <message>
        <source>Restore</source>
        <translation>恢复出厂</translation>
    </message>
    <message>
        <source>Start Screen</source>
        <translation>启动画面</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>语言</translation>
    </message>
    <message>
        <source>Calibrate</source>
        <translation>触摸校准</translation>
    </message>
    <message>
        <source>Screensaver</source>
        <translation>屏幕保护</translation>
    </message>
    <message>
        <source>NetWork</source>
        <translation>网络</translation>
    </message>
    <message>
        <source>Reboot</source>
        <translation>重启</translation>
    </message>
    <message>
        <source>FlashTools</source>
        <translation>设备信息</translation>
    </message>
    <message>
        <source>PLCSeting</source>
        <translation>PLC设置</translation>
    </message>
    <message>
        <source>WifiSetting</source>
        <translation>WiFi设置</translation>
    </message>
    <message>
        <source>FaultSummary</source>
        <translation>故障汇总</translation>
    </message>
    <message>
        <source>AboutOpenSource</source>
        <translation>开源声明</translation>
    </message>
    <message>
        <source>Control Panel</source>
        <translation>控制面板</translation>
    </message>
    <message>
        <source>Not available in this version</source>
        <translation>此版本不可用</translation>
    </message>
</context>
<context>
    <name>MainWidget</name>
    <message>
        <source>PanelRuntime trouble!
Please retry download project</source>
        <translation>PanelRuntime故障!
请重新下载工程</translation>
    </message>
    <message>
        <source>export successful!</source>
        <translation>导出成功!</translation>
    </message>
    <message>
        <source>export failure!</source>
        <translation>导出失败!</translation>
    </message>
</context>
<context>
    <name>RestorePage</name>
    <message>
        <source>Restore</source>
        <translation>恢复出厂</translation>
    </message>
    <message>
        <source>Are you sure to Restore Factory Setting?</source>
        <translation>确定要恢复出厂设置吗?</translation>
    </message>
    <message>
        <source>YES</source>
        <translation>是</translation>
    </message>
</context>
<context>
    <name>ScreensaverPage</name>
    <message>
        <source>Screensaver</source>
        <translation>屏幕保护</translation>
    </message>
    <message>
        <source>Enter screensaver time(m):</source>
        <translation>进入屏保时间(分):</translation>
    </message>
    <message>
        <source>Close backLight time(m):</source>
        <translation>关闭背光时间(分):</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>应用</translation>
    </message>
</context>
<context>
    <name>SecurityPage</name>
    <message>
        <source>The new password is empty: the settings are then open to everyone. Use it?</source>
        <translation>新密码为空:设置将对所有人开放。确定使用吗?</translation>
    </message>
    <message>
        <source>The password and confirm password do not match</source>
        <translation>新密码与确认密码不一致</translation>
    </message>
    <message>
        <source>The old password is not correct</source>
        <translation>旧密码不正确</translation>
    </message>
    <message>
        <source>change %1 successfully</source>
        <translation>%1修改成功</translation>
    </message>
    <message>
        <source>Security</source>
        <translation>安全</translation>
    </message>
    <message>
        <source>Local</source>
        <translation>本地</translation>
    </message>
    <message>
        <source>Upload</source>
        <translation>上传</translation>
    </message>
    <message>
        <source>Download</source>
        <translation>下载</translation>
    </message>
    <message>
        <source>Upload His.</source>
        <translation>上传历史</translation>
    </message>
    <message>
        <source>Old Password:</source>
        <translation>旧密码:</translation>
    </message>
    <message>
        <source>New Password:</source>
        <translation>新密码:</translation>
    </message>
    <message>
        <source>Confirm Password:</source>
        <translation>确认密码:</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>应用</translation>
    </message>
</context>
<context>
    <name>StartScreenPage</name>
    <message>
        <source>Start Screen</source>
        <translation>启动画面</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>应用</translation>
    </message>
</context>
<context>
    <name>VelComboBox</name>
    <message>
        <source>简体中文</source>
        <translation>简体中文</translation>
    </message>
    <message>
        <source>繁體中文</source>
        <translation>繁體中文</translation>
    </message>
    <message>
        <source>English</source>
        <translation>English</translation>
    </message>
</context>
<context><name>MessageDlg</name><message><source>Yes</source><translation>是</translation></message><message><source>No</source><translation>否</translation></message><message><source>OK</source><translation>确定</translation></message></context><context><name>SMessageDlg</name><message><source>Yes</source><translation>是</translation></message><message><source>No</source><translation>否</translation></message><message><source>OK</source><translation>确定</translation></message></context><context>
    <name>FlashToolsPage</name>
    <message>
        <source>Flash Tools</source>
        <translation>烧录工具</translation>
    </message>
    <message>
        <source>HMI type:</source>
        <translation>HMI 型号:</translation>
    </message>
    <message>
        <source>SN:</source>
        <translation>序列号:</translation>
    </message>
    <message>
        <source>Date:</source>
        <translation>日期:</translation>
    </message>
    <message>
        <source>Sequence:</source>
        <translation>序列:</translation>
    </message>
    <message>
        <source>RandomCode:</source>
        <translation>随机码:</translation>
    </message>
    <message>
        <source>Key:</source>
        <translation>密钥:</translation>
    </message>
    <message>
        <source>ICCID:</source>
        <translation>ICCID:</translation>
    </message>
    <message>
        <source>BSN:</source>
        <translation>主板序列号:</translation>
    </message>
    <message>
        <source>Read</source>
        <translation>读取</translation>
    </message>
    <message>
        <source>Write</source>
        <translation>写入</translation>
    </message>
    <message>
        <source>Product info</source>
        <translation>产品信息</translation>
    </message>
    <message>
        <source>IOT</source>
        <translation>物联网</translation>
    </message>
    <message>
        <source>read ok !</source>
        <translation>读取成功!</translation>
    </message>
    <message>
        <source>read error !</source>
        <translation>读取失败!</translation>
    </message>
    <message>
        <source>write ok !</source>
        <translation>写入成功!</translation>
    </message>
    <message>
        <source>write error !</source>
        <translation>写入失败!</translation>
    </message>
</context>
<context>
    <name>PLCSetting</name>
    <message>
        <source>PLCsetting</source>
        <translation>PLC设置</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>运行</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>停止</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>应用</translation>
    </message>
    <message>
        <source>PLC boot status</source>
        <translation>PLC启动状态</translation>
    </message>
    <message>
        <source>UPS setting</source>
        <translation>UPS设置</translation>
    </message>
    <message>
        <source>Power drop time:</source>
        <translation>掉电时间:</translation>
    </message>
    <message>
        <source>Power drop behavior:</source>
        <translation>掉电行为:</translation>
    </message>
    <message>
        <source>200ms</source>
        <translation>200毫秒</translation>
    </message>
    <message>
        <source>400ms</source>
        <translation>400毫秒</translation>
    </message>
    <message>
        <source>600ms</source>
        <translation>600毫秒</translation>
    </message>
    <message>
        <source>800ms</source>
        <translation>800毫秒</translation>
    </message>
    <message>
        <source>1000ms</source>
        <translation>1000毫秒</translation>
    </message>
    <message>
        <source>Shutdown</source>
        <translation>关机</translation>
    </message>
    <message>
        <source>Reboot</source>
        <translation>重启</translation>
    </message>
</context>
<context>
    <name>AboutProtocolPage</name>
    <message>
        <source>About the open source statement</source>
        <translation>开源声明</translation>
    </message>
    <message>
        <source>About Protocol Info</source>
        <translation>协议信息</translation>
    </message>
    <message>
        <source>Qt library connection</source>
        <translation>Qt 库链接</translation>
    </message>
    <message>
        <source>Commercial library connection</source>
        <translation>商业库链接</translation>
    </message>
    <message>
        <source>Deployment Agreement</source>
        <translation>部署协议</translation>
    </message>
    <message>
        <source>file open error!</source>
        <translation>文件打开错误!</translation>
    </message>
    <message>
        <source>The Qt library of this panel is built from the sources at:
%1</source>
        <translation>本面板的 Qt 库由以下源码构建:
%1</translation>
    </message>
    <message>
        <source>Other libraries used by this panel and their licences:
libmodbus - GNU LGPL 2.1 or later - https://sources.debian.org/src/libmodbus/
zlib - zlib licence - https://sources.debian.org/src/zlib/
SQLite - public domain - https://sources.debian.org/src/sqlite3/
libwmf - GNU LGPL 2 or later - https://sources.debian.org/src/libwmf/</source>
        <translation>本面板使用的其他库及其许可证:
libmodbus - GNU LGPL 2.1 or later - https://sources.debian.org/src/libmodbus/
zlib - zlib licence - https://sources.debian.org/src/zlib/
SQLite - public domain - https://sources.debian.org/src/sqlite3/
libwmf - GNU LGPL 2 or later - https://sources.debian.org/src/libwmf/</translation>
    </message>
</context>
</TS>