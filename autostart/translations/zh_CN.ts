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
<context><name>MessageDlg</name><message><source>Yes</source><translation>是</translation></message><message><source>No</source><translation>否</translation></message><message><source>OK</source><translation>确定</translation></message></context><context><name>SMessageDlg</name><message><source>Yes</source><translation>是</translation></message><message><source>No</source><translation>否</translation></message><message><source>OK</source><translation>确定</translation></message></context></TS>