<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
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
</context>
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
    <name>Bx300DownLoad</name>
    <message>
        <source>DownLoad file does not exis</source>
        <translation>下载文件不存在</translation>
    </message>
    <message>
        <source>Unable to connect to Plc</source>
        <translation>无法连接PLC</translation>
    </message>
    <message>
        <source>The downLoad file is too big</source>
        <translation>下载文件过大</translation>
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
    <name>DateTimePage</name>
    <message>
        <source>DateTime/TimeZone</source>
        <translation>日期时间/时区</translation>
    </message>
    <message>
        <source>Time/Date</source>
        <translation>时间/日期</translation>
    </message>
    <message>
        <source>TimeZone</source>
        <translation>时区</translation>
    </message>
    <message>
        <source>NTP</source>
        <translation>NTP</translation>
    </message>
    <message>
        <source>NTP settings</source>
        <translation>NTP设置</translation>
    </message>
    <message>
        <source>Function Description:synchronize time of Velantra NTP
Trigger conditions:online,update project/firmware,switch change(off-&gt;on),time at 00:00</source>
        <translation>功能说明:同步Velantra NTP时间
触发条件:上线,更新工程/固件,开关切换(关-&gt;开),00:00整点</translation>
    </message>
    <message>
        <source>Enable NTP time synchronisation</source>
        <translation>启用NTP时间同步</translation>
    </message>
    <message>
        <source>Run time synchronization when HMI start</source>
        <translation>HMI启动时同步时间</translation>
    </message>
    <message>
        <source>Time server:</source>
        <translation>时间服务器:</translation>
    </message>
    <message>
        <source>Synchronization cycle:</source>
        <translation>同步周期:</translation>
    </message>
    <message>
        <source> s</source>
        <translation> 秒</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>应用</translation>
    </message>
    <message>
        <source>Dateline Standard Time</source>
        <translation>国际日期变更线标准时间</translation>
    </message>
    <message>
        <source>UTC-11</source>
        <translation>协调世界时-11</translation>
    </message>
    <message>
        <source>Hawaiian Standard Time</source>
        <translation>夏威夷标准时间</translation>
    </message>
    <message>
        <source>Marquesas Standard Time</source>
        <translation>马克萨斯群岛标准时间</translation>
    </message>
    <message>
        <source>Alaskan Standard Time</source>
        <translation>阿拉斯加标准时间</translation>
    </message>
    <message>
        <source>Pacific Standard Time</source>
        <translation>太平洋标准时间</translation>
    </message>
    <message>
        <source>Mountain Standard Time</source>
        <translation>山地标准时间</translation>
    </message>
    <message>
        <source>Central Standard Time</source>
        <translation>中部标准时间</translation>
    </message>
    <message>
        <source>Eastern Standard Time</source>
        <translation>东部标准时间</translation>
    </message>
    <message>
        <source>Atlantic Standard Time</source>
        <translation>大西洋标准时间</translation>
    </message>
    <message>
        <source>Newfoundland Standard Time</source>
        <translation>纽芬兰标准时间</translation>
    </message>
    <message>
        <source>Greenland Standard Time</source>
        <translation>格陵兰标准时间</translation>
    </message>
    <message>
        <source>Mid-Atlantic Standard Time</source>
        <translation>中大西洋标准时间</translation>
    </message>
    <message>
        <source>Cape Verde Standard Time</source>
        <translation>佛得角标准时间</translation>
    </message>
    <message>
        <source>UTC Standard Time</source>
        <translation>协调世界时</translation>
    </message>
    <message>
        <source>Romance Standard Time</source>
        <translation>罗马标准时间</translation>
    </message>
    <message>
        <source>Israel Standard Time</source>
        <translation>以色列标准时间</translation>
    </message>
    <message>
        <source>Arabic Standard Time</source>
        <translation>阿拉伯标准时间</translation>
    </message>
    <message>
        <source>Iran Standard Time</source>
        <translation>伊朗标准时间</translation>
    </message>
    <message>
        <source>Caucasus Standard Time</source>
        <translation>高加索标准时间</translation>
    </message>
    <message>
        <source>Afghanistan Standard Time</source>
        <translation>阿富汗标准时间</translation>
    </message>
    <message>
        <source>Pakistan Standard Time</source>
        <translation>巴基斯坦标准时间</translation>
    </message>
    <message>
        <source>India Standard Time</source>
        <translation>印度标准时间</translation>
    </message>
    <message>
        <source>Nepal Standard Time</source>
        <translation>尼泊尔标准时间</translation>
    </message>
    <message>
        <source>Bangladesh Standard Time</source>
        <translation>孟加拉标准时间</translation>
    </message>
    <message>
        <source>Myanmar Standard Time</source>
        <translation>缅甸标准时间</translation>
    </message>
    <message>
        <source>Tomsk Standard Time</source>
        <translation>托木斯克标准时间</translation>
    </message>
    <message>
        <source>China Standard Time</source>
        <translation>中国标准时间</translation>
    </message>
    <message>
        <source>Aus Central W. Standard Time</source>
        <translation>澳大利亚中西部标准时间</translation>
    </message>
    <message>
        <source>Tokyo Standard Time</source>
        <translation>东京标准时间</translation>
    </message>
    <message>
        <source>AUS Central Standard Time</source>
        <translation>澳大利亚中部标准时间</translation>
    </message>
    <message>
        <source>AUS Eastern Standard Time</source>
        <translation>澳大利亚东部标准时间</translation>
    </message>
    <message>
        <source>Lord Howe Standard Time</source>
        <translation>豪勋爵岛标准时间</translation>
    </message>
    <message>
        <source>Magadan Standard Time</source>
        <translation>马加丹标准时间</translation>
    </message>
    <message>
        <source>Fiji Standard Time</source>
        <translation>斐济标准时间</translation>
    </message>
    <message>
        <source>Chatham Islands Standard Time</source>
        <translation>查塔姆群岛标准时间</translation>
    </message>
    <message>
        <source>Samoa Standard Time</source>
        <translation>萨摩亚标准时间</translation>
    </message>
    <message>
        <source>Line Islands Standard Time</source>
        <translation>莱恩群岛标准时间</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a time server.
Give its IPv4 address (as 192.168.1.100)
or its host name with the domain (as pool.ntp.org).
The server stays %2.</source>
        <translation>&quot;%1&quot; 不是时间服务器。
请填写其 IPv4 地址(如 192.168.1.100)
或带域名的主机名(如 pool.ntp.org)。
服务器仍为 %2。</translation>
    </message>
    <message>
        <source>PanelRuntime takes the new time zone
when it starts again; until then its clock,
alarms and logs keep the old one.
Restart PanelRuntime now?</source>
        <translation>PanelRuntime 重新启动后才采用新时区;
在此之前,其时钟、报警和日志
仍使用原时区。
是否立即重启 PanelRuntime?</translation>
    </message>
</context>
<context>
    <name>DiskFileActions</name>
    <message>
        <source>ERROR:must be png file!</source>
        <translation>错误:必须是png文件!</translation>
    </message>
    <message>
        <source>ERROR:can not open logo image</source>
        <translation>错误:无法打开开机画面图片</translation>
    </message>
    <message>
        <source>ERROR:can not output logo image</source>
        <translation>错误:无法输出开机画面图片</translation>
    </message>
    <message>
        <source>import logo successfully</source>
        <translation>开机画面导入成功</translation>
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
    <name>DownloadPage</name>
    <message>
        <source>Download</source>
        <translation>导入导出</translation>
    </message>
    <message>
        <source>Mount device:</source>
        <translation>挂载设备:</translation>
    </message>
    <message>
        <source>Export Code Selection:</source>
        <translation>导出编码选择:</translation>
    </message>
    <message>
        <source>Update:</source>
        <translation>更新:</translation>
    </message>
    <message>
        <source>Export:</source>
        <translation>导出:</translation>
    </message>
    <message>
        <source>Import:</source>
        <translation>导入:</translation>
    </message>
    <message>
        <source>Record</source>
        <translation>记录</translation>
    </message>
    <message>
        <source>HMI Pro.</source>
        <translation>HMI工程</translation>
    </message>
    <message>
        <source>PLC Pro.</source>
        <translation>PLC程序</translation>
    </message>
    <message>
        <source>Upload</source>
        <translation>上传</translation>
    </message>
    <message>
        <source>Recipe Data</source>
        <translation>配方数据</translation>
    </message>
    <message>
        <source>logo</source>
        <translation>开机画面</translation>
    </message>
    <message>
        <source>SystemLog</source>
        <translation>系统日志</translation>
    </message>
    <message>
        <source>LocalSreenshots</source>
        <translation>本地截图</translation>
    </message>
    <message>
        <source>Cannot Open File</source>
        <translation>无法打开文件</translation>
    </message>
    <message>
        <source>Invalid File Format</source>
        <translation>文件格式无效</translation>
    </message>
    <message>
        <source>Not The Same Recipe</source>
        <translation>不是同一配方</translation>
    </message>
    <message>
        <source>Invalid Data</source>
        <translation>数据无效</translation>
    </message>
    <message>
        <source>Insert Data Error</source>
        <translation>插入数据错误</translation>
    </message>
    <message>
        <source>Exceeded Max Count Limit</source>
        <translation>超出最大数量限制</translation>
    </message>
    <message>
        <source>PLC Update Port:</source>
        <translation>PLC更新端口:</translation>
    </message>
    <message>
        <source>PLC Device Type:</source>
        <translation>PLC设备类型:</translation>
    </message>
    <message>
        <source>Baud:</source>
        <translation>波特率:</translation>
    </message>
    <message>
        <source>G3M Series</source>
        <translation>G3M系列</translation>
    </message>
    <message>
        <source>BX300 Series</source>
        <translation>BX300系列</translation>
    </message>
    <message>
        <source>G5M Series</source>
        <translation>G5M系列</translation>
    </message>
    <message>
        <source>BRISK Series</source>
        <translation>BRISK系列</translation>
    </message>
    <message>
        <source>Invalid path!</source>
        <translation>路径无效!</translation>
    </message>
    <message>
        <source>can not load down file!</source>
        <translation>无法加载下载文件!</translation>
    </message>
    <message>
        <source>IP Address:</source>
        <translation>IP地址:</translation>
    </message>
    <message>
        <source>IP format error.</source>
        <translation>IP格式错误。</translation>
    </message>
    <message>
        <source>DownLoad file Success!</source>
        <translation>下载文件成功!</translation>
    </message>
    <message>
        <source>DownLoad file fail!</source>
        <translation>下载文件失败!</translation>
    </message>
    <message>
        <source>can not open COM port!</source>
        <translation>无法打开串口!</translation>
    </message>
    <message>
        <source>download PLC program success.</source>
        <translation>PLC程序下载成功。</translation>
    </message>
    <message>
        <source>can not open Ethernet port!</source>
        <translation>无法打开以太网端口!</translation>
    </message>
    <message>
        <source>can not load down file!%1:%2</source>
        <translation>无法加载下载文件!%1:%2</translation>
    </message>
    <message>
        <source>#Column A:RowCount</source>
        <translation>#Column A:RowCount</translation>
    </message>
    <message>
        <source>#Column B:TagName</source>
        <translation>#Column B:TagName</translation>
    </message>
    <message>
        <source>#Column C:Value</source>
        <translation>#Column C:Value</translation>
    </message>
    <message>
        <source>#Column D:Validity(0-invalid,1-valid)</source>
        <translation>#Column D:Validity(0-invalid,1-valid)</translation>
    </message>
    <message>
        <source>#Column E:DateTime</source>
        <translation>#Column E:DateTime</translation>
    </message>
    <message>
        <source>#Column F:ValId</source>
        <translation>#Column F:ValId</translation>
    </message>
    <message>
        <source>#Column B:Text</source>
        <translation>#Column B:Text</translation>
    </message>
    <message>
        <source>#Column C:Number</source>
        <translation>#Column C:Number</translation>
    </message>
    <message>
        <source>#Column D:Time</source>
        <translation>#Column D:Time</translation>
    </message>
    <message>
        <source>#Column E:Date</source>
        <translation>#Column E:Date</translation>
    </message>
    <message>
        <source>#Column F:State(0-activated and deactivated,1-activated,2-activated ack and deactivated,3-activated and ack,6-activated deactivated and ack)</source>
        <translation>#Column F:State(0-activated and deactivated,1-activated,2-activated ack and deactivated,3-activated and ack,6-activated deactivated and ack)</translation>
    </message>
    <message>
        <source>#Column G:Category(1-analogAlarm,2-discreteAlarm,3-systemAlarm)</source>
        <translation>#Column G:Category(1-analogAlarm,2-discreteAlarm,3-systemAlarm)</translation>
    </message>
    <message>
        <source>#Column H:ClassId(1-error,2-warning,3-systemAlarm,other-CustomType)</source>
        <translation>#Column H:ClassId(1-error,2-warning,3-systemAlarm,other-CustomType)</translation>
    </message>
    <message>
        <source>#Column I:GroupId</source>
        <translation>#Column I:GroupId</translation>
    </message>
    <message>
        <source>#Column J:ConnectName</source>
        <translation>#Column J:ConnectName</translation>
    </message>
    <message>
        <source>ERROR:must be png file!</source>
        <translation>错误:必须是png文件!</translation>
    </message>
    <message>
        <source>ERROR:can not open logo image</source>
        <translation>错误:无法打开开机画面图片</translation>
    </message>
    <message>
        <source>ERROR:can not output logo image</source>
        <translation>错误:无法输出开机画面图片</translation>
    </message>
    <message>
        <source>import logo successfully</source>
        <translation>开机画面导入成功</translation>
    </message>
    <message>
        <source>OperationRecord</source>
        <translation>操作记录</translation>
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
    <name>DualNetWokPage</name>
    <message>
        <source>Locel Network 1</source>
        <translation>本地网络1</translation>
    </message>
    <message>
        <source>Locel Network 2</source>
        <translation>本地网络2</translation>
    </message>
    <message>
        <source>NetWork</source>
        <translation>网络设置</translation>
    </message>
    <message>
        <source>Auto Get IP Address</source>
        <translation>自动获取IP地址</translation>
    </message>
    <message>
        <source>Static IP Address</source>
        <translation>静态IP地址</translation>
    </message>
    <message>
        <source>IP Address:</source>
        <translation>IP地址:</translation>
    </message>
    <message>
        <source>Subnet Mask:</source>
        <translation>子网掩码:</translation>
    </message>
    <message>
        <source>GateWay:</source>
        <translation>网关:</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>应用</translation>
    </message>
</context>
<context>
    <name>FaultSummary</name>
    <message>
        <source>Notice</source>
        <translation>通知</translation>
    </message>
    <message>
        <source>IOT black box data</source>
        <translation>物联网黑匣子数据</translation>
    </message>
    <message>
        <source>SIM Data</source>
        <translation>SIM卡数据</translation>
    </message>
    <message>
        <source>Online status</source>
        <translation>在线状态</translation>
    </message>
    <message>
        <source>Run status</source>
        <translation>运行状态</translation>
    </message>
    <message>
        <source>Device ID</source>
        <translation>设备ID</translation>
    </message>
    <message>
        <source>Device lock</source>
        <translation>设备锁</translation>
    </message>
    <message>
        <source>Software name</source>
        <translation>软件名称</translation>
    </message>
    <message>
        <source>Software version</source>
        <translation>软件版本</translation>
    </message>
    <message>
        <source>Driver name</source>
        <translation>驱动名称</translation>
    </message>
    <message>
        <source>Driver version</source>
        <translation>驱动版本</translation>
    </message>
    <message>
        <source>SIM Status</source>
        <translation>SIM卡状态</translation>
    </message>
    <message>
        <source>SIM signal</source>
        <translation>SIM信号</translation>
    </message>
    <message>
        <source>Account balance</source>
        <translation>账户余额</translation>
    </message>
    <message>
        <source>SIM Flow</source>
        <translation>SIM流量</translation>
    </message>
    <message>
        <source>Web system</source>
        <translation>网络系统</translation>
    </message>
    <message>
        <source>Customer</source>
        <translation>客户</translation>
    </message>
    <message>
        <source>Device IP</source>
        <translation>设备IP</translation>
    </message>
    <message>
        <source>Net mask</source>
        <translation>子网掩码</translation>
    </message>
    <message>
        <source>WiFi mode</source>
        <translation>WiFi模式</translation>
    </message>
    <message>
        <source>Mode ID</source>
        <translation>模块ID</translation>
    </message>
    <message>
        <source>Mode status</source>
        <translation>模块状态</translation>
    </message>
    <message>
        <source>SIM number</source>
        <translation>SIM卡号</translation>
    </message>
    <message>
        <source>SIM status</source>
        <translation>SIM卡状态</translation>
    </message>
    <message>
        <source>SIM server</source>
        <translation>SIM运营商</translation>
    </message>
    <message>
        <source>Link mode</source>
        <translation>联网方式</translation>
    </message>
    <message>
        <source>CCID</source>
        <translation>CCID</translation>
    </message>
    <message>
        <source>Usage flow</source>
        <translation>已用流量</translation>
    </message>
    <message>
        <source>Remain flow</source>
        <translation>剩余流量</translation>
    </message>
    <message>
        <source>Start time</source>
        <translation>开始时间</translation>
    </message>
    <message>
        <source>End time</source>
        <translation>结束时间</translation>
    </message>
    <message>
        <source>name</source>
        <translation>名称</translation>
    </message>
    <message>
        <source>ip addr</source>
        <translation>IP地址</translation>
    </message>
    <message>
        <source>status</source>
        <translation>状态</translation>
    </message>
    <message>
        <source>error code</source>
        <translation>错误代码</translation>
    </message>
    <message>
        <source>error</source>
        <translation>错误</translation>
    </message>
    <message>
        <source>start time</source>
        <translation>开始时间</translation>
    </message>
    <message>
        <source>end time</source>
        <translation>结束时间</translation>
    </message>
    <message>
        <source>Reboot Mod</source>
        <translation>重启模块</translation>
    </message>
    <message>
        <source>Sys Value</source>
        <translation>系统值</translation>
    </message>
    <message>
        <source>Link Status</source>
        <translation>连接状态</translation>
    </message>
    <message>
        <source>Error Status</source>
        <translation>错误状态</translation>
    </message>
    <message>
        <source>Online</source>
        <translation>在线</translation>
    </message>
    <message>
        <source>Offline</source>
        <translation>离线</translation>
    </message>
    <message>
        <source>Normal</source>
        <translation>正常</translation>
    </message>
    <message>
        <source>Abnormal</source>
        <translation>异常</translation>
    </message>
    <message>
        <source>AP</source>
        <translation>AP</translation>
    </message>
    <message>
        <source>STA</source>
        <translation>STA</translation>
    </message>
    <message>
        <source>connected</source>
        <translation>已连接</translation>
    </message>
    <message>
        <source>not connected</source>
        <translation>未连接</translation>
    </message>
    <message>
        <source>Do you want to reboot the IOT module?</source>
        <translation>是否重启物联网模块？</translation>
    </message>
    <message>
        <source>Notice
%1</source>
        <translation>通知
%1</translation>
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
    <name>FileTransferConfigDlg</name>
    <message>
        <source>IP Address:</source>
        <translation>IP地址:</translation>
    </message>
    <message>
        <source>File Name:</source>
        <translation>文件名:</translation>
    </message>
    <message>
        <source>Password:</source>
        <translation>密码:</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
</context>
<context>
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
    <name>G5MFileTransfer</name>
    <message>
        <source>The file exists. Do you want to overwrite it?</source>
        <translation>文件已存在,是否覆盖?</translation>
    </message>
</context>
<context>
    <name>ImportExportPage</name>
    <message>
        <source>please select device</source>
        <translation>请选择设备</translation>
    </message>
    <message>
        <source>select record: </source>
        <translation>选择记录: </translation>
    </message>
    <message>
        <source>select recipe: </source>
        <translation>选择配方: </translation>
    </message>
    <message>
        <source>Invalid path!</source>
        <translation>路径无效!</translation>
    </message>
    <message>
        <source>Do you want to export file ? </source>
        <translation>是否导出文件? </translation>
    </message>
    <message>
        <source>Do you update firmware at the same time ? </source>
        <translation>是否同时更新固件? </translation>
    </message>
    <message>
        <source>File name error ! File name must be zip compress file!</source>
        <translation>文件名错误!文件必须是zip压缩文件!</translation>
    </message>
    <message>
        <source>Updating project...</source>
        <translation>正在更新工程...</translation>
    </message>
    <message>
        <source>Project update fails,is reduction before the project...</source>
        <translation>工程更新失败,正在还原之前的工程...</translation>
    </message>
    <message>
        <source>DataLog Export successful!</source>
        <translation>数据记录导出成功!</translation>
    </message>
    <message>
        <source>AlarmLog Export successful!</source>
        <translation>报警记录导出成功!</translation>
    </message>
    <message>
        <source>Export successful!</source>
        <translation>导出成功!</translation>
    </message>
    <message>
        <source>Export failed!</source>
        <translation>导出失败!</translation>
    </message>
    <message>
        <source>Export Data %1 Successful,%2 Failed!</source>
        <translation>导出数据成功%1个,失败%2个!</translation>
    </message>
    <message>
        <source>Import successful!</source>
        <translation>导入成功!</translation>
    </message>
    <message>
        <source>Import failed: %1!</source>
        <translation>导入失败: %1!</translation>
    </message>
    <message>
        <source>Import failed!invalid file format</source>
        <translation>导入失败!文件格式无效</translation>
    </message>
    <message>
        <source>Importing now, please wait for a moment</source>
        <translation>正在导入,请稍候</translation>
    </message>
    <message>
        <source>Detected there are %1 files with the same name, whether to replace? </source>
        <translation>检测到%1个同名文件,是否替换? </translation>
    </message>
    <message>
        <source>can not open file</source>
        <translation>无法打开文件</translation>
    </message>
    <message>
        <source>file broken</source>
        <translation>文件损坏</translation>
    </message>
    <message>
        <source>HMI type error</source>
        <translation>HMI型号错误</translation>
    </message>
    <message>
        <source>start PanelRuntime error</source>
        <translation>启动PanelRuntime错误</translation>
    </message>
    <message>
        <source>Decompression failed!</source>
        <translation>解压失败!</translation>
    </message>
    <message>
        <source>no more flash space in HMI.</source>
        <translation>HMI闪存空间不足。</translation>
    </message>
    <message>
        <source>error code</source>
        <translation>错误代码</translation>
    </message>
    <message>
        <source>project version: %1</source>
        <translation>工程版本: %1</translation>
    </message>
    <message>
        <source>frimware version: %1</source>
        <translation>固件版本: %1</translation>
    </message>
    <message>
        <source>project version and frimware version not same!</source>
        <translation>工程版本与固件版本不一致!</translation>
    </message>
    <message>
        <source>Export failed:DataLog cannot write to the underlying device, Please check if the USB device is normal!</source>
        <translation>导出失败:数据记录无法写入设备,请检查USB设备是否正常!</translation>
    </message>
    <message>
        <source>Export failed:AlarmLog cannot write to the underlying device, Please check if the USB device is normal!</source>
        <translation>导出失败:报警记录无法写入设备,请检查USB设备是否正常!</translation>
    </message>
    <message>
        <source>Exporting now, please wait for a moment</source>
        <translation>正在导出,请稍候</translation>
    </message>
    <message>
        <source>Import failed!</source>
        <translation>导入失败!</translation>
    </message>
    <message>
        <source>version error</source>
        <translation>版本错误</translation>
    </message>
    <message>
        <source>PanelRuntime did not answer
the alarm export within %1 s.
The files on the disk may be incomplete.
Please try again.</source>
        <translation>PanelRuntime 在 %1 秒内
未响应报警导出。
磁盘上的文件可能不完整。
请重试。</translation>
    </message>
    <message>
        <source>No disk is chosen.
Choose the disk in the list of devices first.</source>
        <translation>未选择磁盘。
请先在设备列表中选择磁盘。</translation>
    </message>
</context>
<context>
    <name>InputContext</name>
    <message>
        <source>Min:%1 Max:%2</source>
        <translation>最小值:%1 最大值:%2</translation>
    </message>
    <message>
        <source>Not accepted: %1</source>
        <translation>不接受:%1</translation>
    </message>
    <message>
        <source>Enter: write
Tap again: drop</source>
        <translation>Enter:写入
再点一次:放弃</translation>
    </message>
    <message>
        <source>At most %1 characters</source>
        <translation>最多%1个字符</translation>
    </message>
</context>
<context>
    <name>IpLineEdit</name>
    <message>
        <source>Four parts of 0 to 255 joined by &quot;.&quot;</source>
        <translation>由&quot;.&quot;连接的四段0到255的数字</translation>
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
    <name>LogRecordExport</name>
    <message>
        <source>RowCount,TagName,Value,Validity,DateTime,ValId</source>
        <translation>RowCount,TagName,Value,Validity,DateTime,ValId</translation>
    </message>
    <message>
        <source>RowCount,Text,Number,Time,Date,State,Category,ClassId,GroupId,ConnectName</source>
        <translation>RowCount,Text,Number,Time,Date,State,Category,ClassId,GroupId,ConnectName</translation>
    </message>
    <message>
        <source>#Column H:ClassId(1-error,2-warning,3-systemAlarm,other-CustomType)</source>
        <translation>#Column H:ClassId(1-error,2-warning,3-systemAlarm,other-CustomType)</translation>
    </message>
    <message>
        <source>OperationRecord</source>
        <translation>操作记录</translation>
    </message>
    <message>
        <source>UserName,ComponentName,Date,Time,ActionDescription</source>
        <translation>UserName,ComponentName,Date,Time,ActionDescription</translation>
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
    <message>
        <source>A USB disk or SD card was put in: log in to open the Download page.</source>
        <translation>已插入U盘或SD卡:请登录以打开下载页面。</translation>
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
    <name>MessageDlg</name>
    <message>
        <source>Yes</source>
        <translation>是</translation>
    </message>
    <message>
        <source>No</source>
        <translation>否</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
</context>
<context>
    <name>NetWokPage</name>
    <message>
        <source>NetWork</source>
        <translation>网络设置</translation>
    </message>
    <message>
        <source>Ethernet</source>
        <translation>以太网</translation>
    </message>
    <message>
        <source>WiFi</source>
        <translation>WiFi</translation>
    </message>
    <message>
        <source>4G</source>
        <translation>4G</translation>
    </message>
    <message>
        <source>Auto Get IP Address</source>
        <translation>自动获取IP地址</translation>
    </message>
    <message>
        <source>Static IP Address</source>
        <translation>静态IP地址</translation>
    </message>
    <message>
        <source>Networking Mode:</source>
        <translation>联网方式:</translation>
    </message>
    <message>
        <source>IP Address:</source>
        <translation>IP地址:</translation>
    </message>
    <message>
        <source>Subnet Mask:</source>
        <translation>子网掩码:</translation>
    </message>
    <message>
        <source>GateWay:</source>
        <translation>网关:</translation>
    </message>
    <message>
        <source>DNS1:</source>
        <translation>DNS1:</translation>
    </message>
    <message>
        <source>DNS2:</source>
        <translation>DNS2:</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>应用</translation>
    </message>
    <message>
        <source>The IP address is incomplete!</source>
        <translation>IP地址不完整!</translation>
    </message>
    <message>
        <source>The gateWay and IP address must be different!</source>
        <translation>网关和IP地址不能相同!</translation>
    </message>
    <message>
        <source>write error !</source>
        <translation>输入错误!</translation>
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
    <name>PLCUpgradeDlg</name>
    <message>
        <source>PLC is upgrading fireware,please wait...</source>
        <translation>PLC正在升级固件,请稍候...</translation>
    </message>
</context>
<context>
    <name>PLC_HMI_DownloadPage</name>
    <message>
        <source>More</source>
        <translation>更多</translation>
    </message>
</context>
<context>
    <name>PRO_HMIServer</name>
    <message>
        <source>Updating project...</source>
        <translation>正在更新工程...</translation>
    </message>
    <message>
        <source>the serial port</source>
        <translation>串口</translation>
    </message>
    <message>
        <source>Send the project to %1?</source>
        <translation>是否将工程发送给%1?</translation>
    </message>
    <message>
        <source>Send the logs and history to %1?</source>
        <translation>是否将日志和历史数据发送给%1?</translation>
    </message>
    <message>
        <source>Give %1 full access: download of projects and firmware, upload of the project, logs and history, the serial tunnel, the factory test, stop and start of the runtime?</source>
        <translation>是否给予%1全部权限:下载工程和固件、上传工程、日志和历史数据、串口透传、出厂测试、停止和启动运行程序?</translation>
    </message>
    <message>
        <source>Accept a download from %1? It may also set the clock, use the serial tunnel, run the factory test, stop and start the runtime.</source>
        <translation>是否接受来自%1的下载?它还可以设置时钟、使用串口透传、运行出厂测试、停止和启动运行程序。</translation>
    </message>
    <message>
        <source>not enougth disk space, are you sure restore system to release space? </source>
        <translation>磁盘空间不足,是否恢复系统以释放空间?</translation>
    </message>
</context>
<context>
    <name>PlcFileUploadDlg</name>
    <message>
        <source>In put</source>
        <translation>输入</translation>
    </message>
    <message>
        <source>Ip addr:</source>
        <translation>IP地址:</translation>
    </message>
    <message>
        <source>Upload file name:</source>
        <translation>上传文件名:</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Please input filename!</source>
        <translation>请输入文件名!</translation>
    </message>
    <message>
        <source>The file exists. Do you want to overwrite it?</source>
        <translation>文件已存在,是否覆盖?</translation>
    </message>
    <message>
        <source>Upload file Success!</source>
        <translation>上传文件成功!</translation>
    </message>
    <message>
        <source>Upload file fail!</source>
        <translation>上传文件失败!</translation>
    </message>
</context>
<context>
    <name>PlcHandler</name>
    <message>
        <source>can not connect to PLC</source>
        <translation>无法连接PLC</translation>
    </message>
    <message>
        <source>Ladrimax Version is too low</source>
        <translation>Ladrimax版本过低</translation>
    </message>
    <message>
        <source>PLC type mismatching</source>
        <translation>PLC类型不匹配</translation>
    </message>
    <message>
        <source>get PLC status err</source>
        <translation>获取PLC状态出错</translation>
    </message>
    <message>
        <source>can not stop PLC</source>
        <translation>无法停止PLC</translation>
    </message>
    <message>
        <source>can not run PLC</source>
        <translation>无法运行PLC</translation>
    </message>
    <message>
        <source>config PLC failed</source>
        <translation>配置PLC失败</translation>
    </message>
    <message>
        <source>set upload password failed</source>
        <translation>设置上传密码失败</translation>
    </message>
    <message>
        <source>set password error,PLC is locked</source>
        <translation>设置密码错误,PLC已锁定</translation>
    </message>
    <message>
        <source>set download password failed</source>
        <translation>设置下载密码失败</translation>
    </message>
    <message>
        <source>download date error</source>
        <translation>下载数据错误</translation>
    </message>
    <message>
        <source>PLC is running, stop the PLC?</source>
        <translation>PLC正在运行,是否停止PLC?</translation>
    </message>
    <message>
        <source>PLC is stopped, run the PLC?</source>
        <translation>PLC已停止,是否运行PLC?</translation>
    </message>
    <message>
        <source>Password ERROR
Please input the password:</source>
        <translation>密码错误
请输入密码:</translation>
    </message>
    <message>
        <source>Please input the password:</source>
        <translation>请输入密码:</translation>
    </message>
</context>
<context>
    <name>PortAddressPage</name>
    <message>
        <source>The port did not take the network settings.
Check them and try again.</source>
        <translation>端口未接受网络设置。
请检查后重试。</translation>
    </message>
</context>
<context>
    <name>QSSFileDialog</name>
    <message>
        <source>Up</source>
        <translation>向上</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>打开</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Type a file name first.</source>
        <translation>请先输入文件名。</translation>
    </message>
    <message>
        <source>A file name without &quot;/&quot; or &quot;..&quot;, please.</source>
        <translation>文件名中请不要包含&quot;/&quot;或&quot;..&quot;。</translation>
    </message>
    <message>
        <source>No such file here.</source>
        <translation>此处没有该文件。</translation>
    </message>
    <message>
        <source>This name cannot be written here.</source>
        <translation>无法在此处写入该名称。</translation>
    </message>
    <message>
        <source>%1 already exists.
Do you want to replace it?</source>
        <translation>%1已存在。
是否替换?</translation>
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
    <name>SMessageDlg</name>
    <message>
        <source>Yes</source>
        <translation>是</translation>
    </message>
    <message>
        <source>No</source>
        <translation>否</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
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
    <message>
        <source>The factory password must be changed before the panel can be used:
give it as the old password, then a new one twice.</source>
        <translation>使用面板前必须修改出厂密码:
将其作为旧密码输入,再输入两次新密码。</translation>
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
    <name>Supervisor::Calendar</name>
    <message>
        <source>Y</source>
        <translation>年</translation>
    </message>
    <message>
        <source>M</source>
        <translation>月</translation>
    </message>
    <message>
        <source>D</source>
        <translation>日</translation>
    </message>
    <message>
        <source>H</source>
        <translation>时</translation>
    </message>
    <message>
        <source>Min</source>
        <translation>分</translation>
    </message>
    <message>
        <source>S</source>
        <translation>秒</translation>
    </message>
</context>
<context>
    <name>UserMessageDlg</name>
    <message>
        <source>PLC is runing, do you want to stop it and contiune?</source>
        <translation>PLC正在运行,是否停止并继续?</translation>
    </message>
    <message>
        <source>Download finished!</source>
        <translation>下载完成!</translation>
    </message>
    <message>
        <source>PLC is stop, do you want to start it and contiune?</source>
        <translation>PLC已停止,是否启动并继续?</translation>
    </message>
    <message>
        <source>PLC fireware upgrade succeeded!</source>
        <translation>PLC固件升级成功!</translation>
    </message>
    <message>
        <source>File transfer success!</source>
        <translation>文件传输成功!</translation>
    </message>
    <message>
        <source>Abnormal frame length!</source>
        <translation>帧长度异常!</translation>
    </message>
    <message>
        <source>Protocol version is too low!</source>
        <translation>协议版本过低!</translation>
    </message>
    <message>
        <source>Unsupport sub protocol!</source>
        <translation>不支持的子协议!</translation>
    </message>
    <message>
        <source>PLC is using, unable login!</source>
        <translation>PLC正在使用,无法登录!</translation>
    </message>
    <message>
        <source>Illegal access!</source>
        <translation>非法访问!</translation>
    </message>
    <message>
        <source>Access denied!</source>
        <translation>拒绝访问!</translation>
    </message>
    <message>
        <source>Data verification error!</source>
        <translation>数据校验错误!</translation>
    </message>
    <message>
        <source>Password error!</source>
        <translation>密码错误!</translation>
    </message>
    <message>
        <source>Frame order is abnormal!</source>
        <translation>帧顺序异常!</translation>
    </message>
    <message>
        <source>Extra data!</source>
        <translation>多余数据!</translation>
    </message>
    <message>
        <source>No access in non-secure state!</source>
        <translation>非安全状态下禁止访问!</translation>
    </message>
    <message>
        <source>Data overflow!</source>
        <translation>数据溢出!</translation>
    </message>
    <message>
        <source>System error!</source>
        <translation>系统错误!</translation>
    </message>
    <message>
        <source>System busy!</source>
        <translation>系统忙!</translation>
    </message>
    <message>
        <source>Password check error!</source>
        <translation>密码校验错误!</translation>
    </message>
    <message>
        <source>PLC connection failed!</source>
        <translation>PLC连接失败!</translation>
    </message>
    <message>
        <source>File path error!</source>
        <translation>文件路径错误!</translation>
    </message>
    <message>
        <source>File name error!</source>
        <translation>文件名错误!</translation>
    </message>
    <message>
        <source>Open file failed!</source>
        <translation>打开文件失败!</translation>
    </message>
    <message>
        <source>The transferred file is too large!</source>
        <translation>传输的文件过大!</translation>
    </message>
    <message>
        <source>Read or write buff is null!</source>
        <translation>读写缓冲区为空!</translation>
    </message>
    <message>
        <source>Device info check error!</source>
        <translation>设备信息校验错误!</translation>
    </message>
    <message>
        <source>driver write error!</source>
        <translation>驱动写入错误!</translation>
    </message>
    <message>
        <source>file transfer failed!</source>
        <translation>文件传输失败!</translation>
    </message>
    <message>
        <source>PLC stop failed!</source>
        <translation>PLC停止失败!</translation>
    </message>
    <message>
        <source>Query update state failed!</source>
        <translation>查询更新状态失败!</translation>
    </message>
    <message>
        <source>file update failed!</source>
        <translation>文件更新失败!</translation>
    </message>
    <message>
        <source>file suffix is error!</source>
        <translation>文件后缀错误!</translation>
    </message>
    <message>
        <source>PLC other anwser!</source>
        <translation>PLC其他应答!</translation>
    </message>
    <message>
        <source>Ending download!</source>
        <translation>下载结束!</translation>
    </message>
    <message>
        <source>Upload failed!</source>
        <translation>上传失败!</translation>
    </message>
    <message>
        <source>PLC fireware upgrade failed!</source>
        <translation>PLC固件升级失败!</translation>
    </message>
    <message>
        <source>The project type of the downfile does not match the selected project type!</source>
        <translation>下载文件的工程类型与所选工程类型不匹配!</translation>
    </message>
    <message>
        <source>The project type of the updownfile does not match the selected project type!</source>
        <translation>上传文件的工程类型与所选工程类型不匹配!</translation>
    </message>
    <message>
        <source>Invalid PLC board software upgrade!</source>
        <translation>无效的PLC板软件升级!</translation>
    </message>
    <message>
        <source>It is incompatible with the PLC version and cannot be upgraded!</source>
        <translation>与PLC版本不兼容,无法升级!</translation>
    </message>
    <message>
        <source>Please DO NOT Operate the HMI when updating.
The HMI will auto restart.</source>
        <translation>更新期间请勿操作HMI。
HMI将自动重启。</translation>
    </message>
    <message>
        <source>Other error!</source>
        <translation>其他错误!</translation>
    </message>
</context>
<context>
    <name>UserSelectPopup</name>
    <message>
        <source>Yes</source>
        <translation>是</translation>
    </message>
    <message>
        <source>No</source>
        <translation>否</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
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
<context>
    <name>WifiLoginDlg</name>
    <message>
        <source>Wifi Login</source>
        <translation>WiFi登录</translation>
    </message>
    <message>
        <source>name</source>
        <translation>名称</translation>
    </message>
    <message>
        <source>password</source>
        <translation>密码</translation>
    </message>
    <message>
        <source>Login</source>
        <translation>登录</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>high cfg</source>
        <translation>高级配置</translation>
    </message>
    <message>
        <source>DHCP</source>
        <translation>DHCP</translation>
    </message>
    <message>
        <source>Static</source>
        <translation>静态</translation>
    </message>
    <message>
        <source>IP Address:</source>
        <translation>IP地址:</translation>
    </message>
    <message>
        <source>Subnet Mask:</source>
        <translation>子网掩码:</translation>
    </message>
    <message>
        <source>GateWay:</source>
        <translation>网关:</translation>
    </message>
</context>
<context>
    <name>WifiSetting</name>
    <message>
        <source>WifiSetting</source>
        <translation>WiFi设置</translation>
    </message>
    <message>
        <source>open wifi</source>
        <translation>打开WiFi</translation>
    </message>
    <message>
        <source>connected</source>
        <translation>已连接</translation>
    </message>
</context>
</TS>
