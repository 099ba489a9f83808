<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name></name>
    <message>
        <location filename="../Items/users/UserDialog.cpp" line="146"/>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <location filename="../Items/users/UserDialog.cpp" line="147"/>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
</context>
<context>
    <name>AbstractIOField</name>
    <message>
        <location filename="../Items/lists/AbstractIOField.cpp" line="242"/>
        <source>&quot;%1&quot; is beyond the tag&apos;s limits (Min:%2 Max:%3): nothing was written.</source>
        <translation>&quot;%1&quot;超出变量的限值(最小值:%2 最大值:%3):未写入任何值。</translation>
    </message>
</context>
<context>
    <name>AlarmLogModel</name>
    <message>
        <location filename="../alarms/AlarmLogModel.cpp" line="159"/>
        <source>Text</source>
        <translation>文本</translation>
    </message>
    <message>
        <location filename="../alarms/AlarmLogModel.cpp" line="159"/>
        <source>Name</source>
        <translation>名称</translation>
    </message>
    <message>
        <location filename="../alarms/AlarmLogModel.cpp" line="159"/>
        <source>Number</source>
        <translation>编号</translation>
    </message>
    <message>
        <location filename="../alarms/AlarmLogModel.cpp" line="160"/>
        <source>Time</source>
        <translation>时间</translation>
    </message>
    <message>
        <location filename="../alarms/AlarmLogModel.cpp" line="160"/>
        <source>Date</source>
        <translation>日期</translation>
    </message>
    <message>
        <location filename="../alarms/AlarmLogModel.cpp" line="160"/>
        <source>State</source>
        <translation>状态</translation>
    </message>
    <message>
        <location filename="../alarms/AlarmLogModel.cpp" line="161"/>
        <source>GR</source>
        <translation>组</translation>
    </message>
    <message>
        <location filename="../alarms/AlarmLogModel.cpp" line="161"/>
        <source>PLC</source>
        <translation>PLC</translation>
    </message>
</context>
<context>
    <name>AlarmModel</name>
    <message>
        <location filename="../alarms/AlarmModel.cpp" line="56"/>
        <source>Text</source>
        <translation>文本</translation>
    </message>
    <message>
        <location filename="../alarms/AlarmModel.cpp" line="56"/>
        <source>Name</source>
        <translation>名称</translation>
    </message>
    <message>
        <location filename="../alarms/AlarmModel.cpp" line="56"/>
        <source>Number</source>
        <translation>编号</translation>
    </message>
    <message>
        <location filename="../alarms/AlarmModel.cpp" line="56"/>
        <source>Time</source>
        <translation>时间</translation>
    </message>
    <message>
        <location filename="../alarms/AlarmModel.cpp" line="56"/>
        <source>Date</source>
        <translation>日期</translation>
    </message>
    <message>
        <location filename="../alarms/AlarmModel.cpp" line="57"/>
        <source>State</source>
        <translation>状态</translation>
    </message>
    <message>
        <location filename="../alarms/AlarmModel.cpp" line="57"/>
        <source>GR</source>
        <translation>组</translation>
    </message>
    <message>
        <location filename="../alarms/AlarmModel.cpp" line="57"/>
        <source>PLC</source>
        <translation>PLC</translation>
    </message>
    <message>
        <location filename="../alarms/AlarmModel.cpp" line="57"/>
        <source>Fault time</source>
        <translation>故障时间</translation>
    </message>
    <message>
        <location filename="../alarms/AlarmModel.cpp" line="58"/>
        <source>Total times</source>
        <translation>总次数</translation>
    </message>
</context>
<context>
    <name>AlarmQueryView</name>
    <message>
        <location filename="../Items/views/AlarmQueryView.cpp" line="26"/>
        <source>Id</source>
        <translation>序号</translation>
    </message>
    <message>
        <location filename="../Items/views/AlarmQueryView.cpp" line="26"/>
        <source>Display Code</source>
        <translation>显示代码</translation>
    </message>
    <message>
        <location filename="../Items/views/AlarmQueryView.cpp" line="27"/>
        <source>Error Name</source>
        <translation>错误名称</translation>
    </message>
    <message>
        <location filename="../Items/views/AlarmQueryView.cpp" line="27"/>
        <source>Type</source>
        <translation>类型</translation>
    </message>
    <message>
        <location filename="../Items/views/AlarmQueryView.cpp" line="28"/>
        <source>Reset</source>
        <translation>复位</translation>
    </message>
    <message>
        <location filename="../Items/views/AlarmQueryView.cpp" line="28"/>
        <source>Range</source>
        <translation>范围</translation>
    </message>
    <message>
        <location filename="../Items/views/AlarmQueryView.cpp" line="29"/>
        <source>Error Code</source>
        <translation>错误代码</translation>
    </message>
    <message>
        <location filename="../Items/views/AlarmQueryView.cpp" line="29"/>
        <source>Auxilibary Code</source>
        <translation>辅助代码</translation>
    </message>
    <message>
        <location filename="../Items/views/AlarmQueryView.cpp" line="30"/>
        <source>Solutions</source>
        <translation>解决方法</translation>
    </message>
</context>
<context>
    <name>AlarmView</name>
    <message>
        <location filename="../Items/alarms/AlarmView.cpp" line="788"/>
        <source>This alarm has no help text.</source>
        <translation>该报警没有帮助文本。</translation>
    </message>
    <message>
        <location filename="../Items/alarms/AlarmView.cpp" line="788"/>
        <source>No alarm is selected.</source>
        <translation>未选中报警。</translation>
    </message>
</context>
<context>
    <name>Button</name>
    <message>
        <location filename="../Items/buttons/Button.cpp" line="35"/>
        <source>Text</source>
        <translation>文本</translation>
    </message>
</context>
<context>
    <name>Calendar</name>
    <message>
        <location filename="../Items/datetime/Calendar.cpp" line="26"/>
        <source>Year</source>
        <translation>年</translation>
    </message>
    <message>
        <location filename="../Items/datetime/Calendar.cpp" line="26"/>
        <source>Mon</source>
        <translation>月</translation>
    </message>
    <message>
        <location filename="../Items/datetime/Calendar.cpp" line="27"/>
        <source>Day</source>
        <translation>日</translation>
    </message>
    <message>
        <location filename="../Items/datetime/Calendar.cpp" line="27"/>
        <source>Hour</source>
        <translation>时</translation>
    </message>
    <message>
        <location filename="../Items/datetime/Calendar.cpp" line="28"/>
        <source>Min</source>
        <translation>分</translation>
    </message>
    <message>
        <location filename="../Items/datetime/Calendar.cpp" line="28"/>
        <source>Sec</source>
        <translation>秒</translation>
    </message>
</context>
<context>
    <name>ConfirmDialog</name>
    <message>
        <location filename="../recipes/dialogs/ConfirmDialog.cpp" line="16"/>
        <source>Confirm</source>
        <translation>确认</translation>
    </message>
</context>
<context>
    <name>CopyDialog</name>
    <message>
        <location filename="../Items/gcode/CopyDialog.cpp" line="120"/>
        <location filename="../Items/gcode/CopyDialog.cpp" line="185"/>
        <source>Copy</source>
        <translation>复制</translation>
    </message>
    <message>
        <location filename="../Items/gcode/CopyDialog.cpp" line="121"/>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <location filename="../Items/gcode/CopyDialog.cpp" line="122"/>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <location filename="../Items/gcode/CopyDialog.cpp" line="186"/>
        <source>%1 already exists.
Do you want to replace it?</source>
        <translation>%1已存在。
是否替换?</translation>
    </message>
</context>
<context>
    <name>CustomDialog</name>
    <message>
        <location filename="../Items/recipes/CustomDialog.cpp" line="55"/>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <location filename="../Items/recipes/CustomDialog.cpp" line="56"/>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
</context>
<context>
    <name>DataView</name>
    <message>
        <location filename="../Items/views/DataView.cpp" line="45"/>
        <source>Go</source>
        <translation>查询</translation>
    </message>
    <message>
        <location filename="../Items/views/DataView.cpp" line="46"/>
        <source>Update</source>
        <translation>刷新</translation>
    </message>
    <message>
        <location filename="../Items/views/DataView.cpp" line="47"/>
        <source>Prev</source>
        <translation>上一页</translation>
    </message>
    <message>
        <location filename="../Items/views/DataView.cpp" line="48"/>
        <source>Next</source>
        <translation>下一页</translation>
    </message>
    <message>
        <location filename="../Items/views/DataView.cpp" line="49"/>
        <source>Print</source>
        <translation>打印</translation>
    </message>
    <message>
        <location filename="../Items/views/DataView.cpp" line="52"/>
        <source>TagName</source>
        <translation>变量名</translation>
    </message>
    <message>
        <location filename="../Items/views/DataView.cpp" line="52"/>
        <source>Value</source>
        <translation>值</translation>
    </message>
    <message>
        <location filename="../Items/views/DataView.cpp" line="53"/>
        <source>Validity</source>
        <translation>有效性</translation>
    </message>
    <message>
        <location filename="../Items/views/DataView.cpp" line="53"/>
        <source>DateTime</source>
        <translation>日期时间</translation>
    </message>
    <message>
        <location filename="../Items/views/DataView.cpp" line="262"/>
        <location filename="../Items/views/DataView.cpp" line="280"/>
        <source>Invalid start datetime!</source>
        <translation>开始日期时间无效!</translation>
    </message>
    <message>
        <location filename="../Items/views/DataView.cpp" line="266"/>
        <source>Invalid end datetime!</source>
        <translation>结束日期时间无效!</translation>
    </message>
    <message>
        <location filename="../Items/views/DataView.cpp" line="299"/>
        <location filename="../Items/views/DataView.cpp" line="407"/>
        <source>No more data to be viewed.</source>
        <translation>没有更多数据可查看。</translation>
    </message>
    <message>
        <location filename="../Items/views/DataView.cpp" line="368"/>
        <source>Operation failed!</source>
        <translation>操作失败!</translation>
    </message>
    <message>
        <location filename="../Items/views/DataView.cpp" line="385"/>
        <source>Reading Database,Please wait...</source>
        <translation>正在读取数据库,请稍候...</translation>
    </message>
    <message>
        <location filename="../Items/views/DataView.cpp" line="424"/>
        <source>Operation succeed!Current Page is %1!</source>
        <translation>操作成功!当前页为%1!</translation>
    </message>
    <message>
        <location filename="../Items/views/DataView.cpp" line="561"/>
        <source>Select dataLog</source>
        <translation>选择数据记录</translation>
    </message>
    <message>
        <location filename="../Items/views/DataView.cpp" line="562"/>
        <source>Start Time:</source>
        <translation>开始时间:</translation>
    </message>
    <message>
        <location filename="../Items/views/DataView.cpp" line="563"/>
        <source>End Time:</source>
        <translation>结束时间:</translation>
    </message>
</context>
<context>
    <name>DeviceResultHandler</name>
    <message>
        <location filename="../../service/readwrite/DeviceResultHandler.cpp" line="83"/>
        <source>%1, station %2, Variable table does not mathch,please re-import.</source>
        <translation>%1,站号%2,变量表不匹配,请重新导入。</translation>
    </message>
    <message>
        <location filename="../../service/readwrite/DeviceResultHandler.cpp" line="140"/>
        <source>##%2</source>
        <translation>##%2</translation>
    </message>
    <message>
        <location filename="../../service/readwrite/DeviceResultHandler.cpp" line="142"/>
        <source>, ip:%2##%3</source>
        <translation>, ip:%2##%3</translation>
    </message>
    <message>
        <location filename="../../service/readwrite/DeviceResultHandler.cpp" line="144"/>
        <source>.</source>
        <translation>.</translation>
    </message>
    <message>
        <location filename="../../service/readwrite/DeviceResultHandler.cpp" line="149"/>
        <source>, ip:%1</source>
        <translation>, ip:%1</translation>
    </message>
</context>
<context>
    <name>DiagramView</name>
    <message>
        <location filename="../Items/flow/DiagramViewFiles.cpp" line="161"/>
        <location filename="../Items/flow/DiagramViewFiles.cpp" line="184"/>
        <source>Save File</source>
        <translation>保存文件</translation>
    </message>
    <message>
        <location filename="../Items/flow/DiagramViewFiles.cpp" line="165"/>
        <source>%1 was saved.</source>
        <translation>%1已保存。</translation>
    </message>
    <message>
        <location filename="../Items/flow/DiagramViewFiles.cpp" line="177"/>
        <source>Its name must end in &quot;.xml&quot; or &quot;.nc&quot;.</source>
        <translation>文件名必须以&quot;.xml&quot;或&quot;.nc&quot;结尾。</translation>
    </message>
    <message>
        <location filename="../Items/flow/DiagramViewFiles.cpp" line="184"/>
        <source>%1 was not saved.</source>
        <translation>%1未保存。</translation>
    </message>
    <message>
        <location filename="../Items/flow/DiagramViewFiles.cpp" line="191"/>
        <source>Open File</source>
        <translation>打开文件</translation>
    </message>
</context>
<context>
    <name>EntryDelegate</name>
    <message>
        <location filename="../Items/recipes/EntryDelegate.cpp" line="118"/>
        <source>Enter the date and time as yyyy-MM-dd hh:mm:ss.</source>
        <translation>请按yyyy-MM-dd hh:mm:ss格式输入日期和时间。</translation>
    </message>
</context>
<context>
    <name>FileBrowserView</name>
    <message>
        <location filename="../Items/views/FileBrowserView.cpp" line="24"/>
        <source>Name</source>
        <translation>名称</translation>
    </message>
    <message>
        <location filename="../Items/views/FileBrowserView.cpp" line="24"/>
        <source>Size</source>
        <translation>大小</translation>
    </message>
    <message>
        <location filename="../Items/views/FileBrowserView.cpp" line="25"/>
        <source>Type</source>
        <translation>类型</translation>
    </message>
    <message>
        <location filename="../Items/views/FileBrowserView.cpp" line="26"/>
        <source>Date Modified</source>
        <translation>修改日期</translation>
    </message>
    <message>
        <location filename="../Items/views/FileBrowserView.cpp" line="221"/>
        <source>Update</source>
        <translation>刷新</translation>
    </message>
    <message>
        <location filename="../Items/views/FileBrowserView.cpp" line="222"/>
        <source>Mount device:</source>
        <translation>挂载设备:</translation>
    </message>
    <message>
        <location filename="../Items/views/FileBrowserView.cpp" line="223"/>
        <source>FileName</source>
        <translation>文件名</translation>
    </message>
</context>
<context>
    <name>FilterDialog</name>
    <message>
        <location filename="../alarms/FilterDialog.cpp" line="70"/>
        <location filename="../alarms/FilterDialog.cpp" line="71"/>
        <source>AlarmLog Filter</source>
        <translation>报警记录筛选</translation>
    </message>
    <message>
        <location filename="../alarms/FilterDialog.cpp" line="72"/>
        <source>Start Time</source>
        <translation>开始时间</translation>
    </message>
    <message>
        <location filename="../alarms/FilterDialog.cpp" line="73"/>
        <source>End Time</source>
        <translation>结束时间</translation>
    </message>
    <message>
        <location filename="../alarms/FilterDialog.cpp" line="74"/>
        <source>Open Filter</source>
        <translation>开启筛选</translation>
    </message>
    <message>
        <location filename="../alarms/FilterDialog.cpp" line="75"/>
        <source>Close Filter</source>
        <translation>关闭筛选</translation>
    </message>
    <message>
        <location filename="../alarms/FilterDialog.cpp" line="93"/>
        <source>The start time cannot be later than the end time</source>
        <translation>开始时间不能晚于结束时间</translation>
    </message>
    <message>
        <location filename="../alarms/FilterDialog.cpp" line="95"/>
        <source>The end time cannot be later than the current time</source>
        <translation>结束时间不能晚于当前时间</translation>
    </message>
    <message>
        <location filename="../alarms/FilterDialog.cpp" line="97"/>
        <source>The time interval cannot exceed 60 days</source>
        <translation>时间间隔不能超过60天</translation>
    </message>
    <message>
        <location filename="../alarms/FilterDialog.cpp" line="100"/>
        <source>Input error</source>
        <translation>输入错误</translation>
    </message>
</context>
<context>
    <name>FindDialog</name>
    <message>
        <location filename="../Items/find/FindDialog.cpp" line="63"/>
        <location filename="../Items/find/FindDialog.cpp" line="69"/>
        <source>Find</source>
        <translation>查找</translation>
    </message>
    <message>
        <location filename="../Items/find/FindDialog.cpp" line="64"/>
        <source>Find what</source>
        <translation>查找内容</translation>
    </message>
    <message>
        <location filename="../Items/find/FindDialog.cpp" line="65"/>
        <source>Options</source>
        <translation>选项</translation>
    </message>
    <message>
        <location filename="../Items/find/FindDialog.cpp" line="66"/>
        <source>Backward</source>
        <translation>向上查找</translation>
    </message>
    <message>
        <location filename="../Items/find/FindDialog.cpp" line="67"/>
        <source>CaseSensitive</source>
        <translation>区分大小写</translation>
    </message>
    <message>
        <location filename="../Items/find/FindDialog.cpp" line="68"/>
        <source>Whole Words</source>
        <translation>全字匹配</translation>
    </message>
</context>
<context>
    <name>FindReplaceDialog</name>
    <message>
        <location filename="../Items/find/FindReplaceDialog.cpp" line="82"/>
        <location filename="../Items/find/FindReplaceDialog.cpp" line="90"/>
        <source>Replace</source>
        <translation>替换</translation>
    </message>
    <message>
        <location filename="../Items/find/FindReplaceDialog.cpp" line="83"/>
        <source>Find what</source>
        <translation>查找内容</translation>
    </message>
    <message>
        <location filename="../Items/find/FindReplaceDialog.cpp" line="84"/>
        <source>Replace with</source>
        <translation>替换为</translation>
    </message>
    <message>
        <location filename="../Items/find/FindReplaceDialog.cpp" line="85"/>
        <source>Options</source>
        <translation>选项</translation>
    </message>
    <message>
        <location filename="../Items/find/FindReplaceDialog.cpp" line="86"/>
        <source>Backward</source>
        <translation>向上查找</translation>
    </message>
    <message>
        <location filename="../Items/find/FindReplaceDialog.cpp" line="87"/>
        <source>CaseSensitive</source>
        <translation>区分大小写</translation>
    </message>
    <message>
        <location filename="../Items/find/FindReplaceDialog.cpp" line="88"/>
        <source>Whole Words</source>
        <translation>全字匹配</translation>
    </message>
    <message>
        <location filename="../Items/find/FindReplaceDialog.cpp" line="89"/>
        <source>Find</source>
        <translation>查找</translation>
    </message>
    <message>
        <location filename="../Items/find/FindReplaceDialog.cpp" line="91"/>
        <source>Replace All</source>
        <translation>全部替换</translation>
    </message>
</context>
<context>
    <name>FingerprintDriverThread</name>
    <message>
        <location filename="../print/fingerprint/FingerprintDriverThread.cpp" line="288"/>
        <source>Fingerprint driver</source>
        <translation>指纹驱动</translation>
    </message>
</context>
<context>
    <name>GCodeEditor</name>
    <message>
        <location filename="../Items/gcode/GCodeEditor.cpp" line="424"/>
        <source>The new line number is not less than the following line number, it will be automatically modified!</source>
        <translation>新行号不小于后续行号,将自动修改!</translation>
    </message>
</context>
<context>
    <name>GcodeView</name>
    <message>
        <location filename="../Items/gcode/GcodeView.cpp" line="435"/>
        <location filename="../Items/gcode/GcodeView.cpp" line="617"/>
        <source>Open File</source>
        <translation>打开文件</translation>
    </message>
    <message>
        <location filename="../Items/gcode/GcodeView.cpp" line="436"/>
        <source>%1 is too large to open: %2 bytes, at most %3.</source>
        <translation>%1过大,无法打开:%2字节,最多%3。</translation>
    </message>
    <message>
        <location filename="../Items/gcode/GcodeView.cpp" line="470"/>
        <source>Reload</source>
        <translation>重新加载</translation>
    </message>
    <message>
        <location filename="../Items/gcode/GcodeView.cpp" line="471"/>
        <source>%1 was changed by another program.
Reload it and drop the edits made here?</source>
        <translation>%1已被其他程序修改。
是否重新加载并放弃此处所做的编辑?</translation>
    </message>
    <message>
        <location filename="../Items/gcode/GcodeView.cpp" line="505"/>
        <source>Save successful!</source>
        <translation>保存成功!</translation>
    </message>
    <message>
        <location filename="../Items/gcode/GcodeView.cpp" line="505"/>
        <source>Save failed!</source>
        <translation>保存失败!</translation>
    </message>
    <message>
        <location filename="../Items/gcode/GcodeView.cpp" line="537"/>
        <source>Save File</source>
        <translation>保存文件</translation>
    </message>
    <message>
        <location filename="../Items/gcode/GcodeView.cpp" line="551"/>
        <source>the program</source>
        <translation>该程序</translation>
    </message>
    <message>
        <location filename="../Items/gcode/GcodeView.cpp" line="610"/>
        <source>Stay</source>
        <translation>留在此页</translation>
    </message>
    <message>
        <location filename="../Items/gcode/GcodeView.cpp" line="620"/>
        <location filename="../Items/gcode/GcodeView.cpp" line="653"/>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <location filename="../Items/gcode/GcodeView.cpp" line="769"/>
        <source>download</source>
        <translation>下载</translation>
    </message>
    <message>
        <location filename="../Items/gcode/GcodeView.cpp" line="770"/>
        <source>DownLoad successful</source>
        <translation>下载成功</translation>
    </message>
</context>
<context>
    <name>HMIService</name>
    <message>
        <location filename="../../service/ServiceErrorTexts.cpp" line="15"/>
        <source>Failed to initialize client communication</source>
        <translation>客户端通信初始化失败</translation>
    </message>
    <message>
        <location filename="../../service/ServiceErrorTexts.cpp" line="16"/>
        <source>Uninitialized communication</source>
        <translation>通信未初始化</translation>
    </message>
    <message>
        <location filename="../../service/ServiceErrorTexts.cpp" line="17"/>
        <source>The number of connections exceeds the limit</source>
        <translation>连接数超出限制</translation>
    </message>
    <message>
        <location filename="../../service/ServiceErrorTexts.cpp" line="18"/>
        <source>The communication connection fails,the network may be blocked</source>
        <translation>通信连接失败,网络可能阻塞</translation>
    </message>
    <message>
        <location filename="../../service/ServiceErrorTexts.cpp" line="19"/>
        <source>The communication connection has been disconnected and needs to be reconnected</source>
        <translation>通信连接已断开,需要重新连接</translation>
    </message>
    <message>
        <location filename="../../service/ServiceErrorTexts.cpp" line="22"/>
        <source>The gateway is not connected or has been disconnected and needs to be reconnected</source>
        <translation>网关未连接或已断开,需要重新连接</translation>
    </message>
    <message>
        <location filename="../../service/ServiceErrorTexts.cpp" line="24"/>
        <source>Waiting for timeout,the connection may have been disconnected</source>
        <translation>等待超时,连接可能已断开</translation>
    </message>
    <message>
        <location filename="../../service/ServiceErrorTexts.cpp" line="25"/>
        <source>The connected PLC manufacturer does not match</source>
        <translation>所连接的PLC厂商不匹配</translation>
    </message>
    <message>
        <location filename="../../service/ServiceErrorTexts.cpp" line="26"/>
        <source>The registered variable does not match the symbol in the PLC</source>
        <translation>注册的变量与PLC中的符号不匹配</translation>
    </message>
    <message>
        <location filename="../../service/ServiceErrorTexts.cpp" line="27"/>
        <source>Invalid communication client</source>
        <translation>无效的通信客户端</translation>
    </message>
    <message>
        <location filename="../../service/ServiceErrorTexts.cpp" line="28"/>
        <source>Invalid variable definition</source>
        <translation>无效的变量定义</translation>
    </message>
    <message>
        <location filename="../../service/ServiceErrorTexts.cpp" line="29"/>
        <source>Cannot write reference type variable</source>
        <translation>无法写入引用类型变量</translation>
    </message>
    <message>
        <location filename="../../service/ServiceErrorTexts.cpp" line="30"/>
        <source>There is no access to the variable</source>
        <translation>无权访问该变量</translation>
    </message>
    <message>
        <location filename="../../service/ServiceErrorTexts.cpp" line="31"/>
        <source>Too many symbolic variables defined</source>
        <translation>定义的符号变量过多</translation>
    </message>
    <message>
        <location filename="../../service/ServiceErrorTexts.cpp" line="33"/>
        <source>The definition of symbol variables has changed and needs to be redefined</source>
        <translation>符号变量定义已更改,需要重新定义</translation>
    </message>
    <message>
        <location filename="../../service/ServiceErrorTexts.cpp" line="34"/>
        <source>Connection with instance failed. Target is offline.</source>
        <translation>与实例的连接失败。目标离线。</translation>
    </message>
    <message>
        <location filename="../../service/ServiceErrorTexts.cpp" line="36"/>
        <source>Connection with instance %d failed. Target is online but did not respond to the connection request</source>
        <translation>与实例%d的连接失败。目标在线,但未响应连接请求</translation>
    </message>
    <message>
        <location filename="../../service/ServiceErrorTexts.cpp" line="39"/>
        <source>Connection with instance timed out</source>
        <translation>与实例的连接超时</translation>
    </message>
    <message>
        <location filename="../../service/ServiceErrorTexts.cpp" line="40"/>
        <source>Connection with instance closed</source>
        <translation>与实例的连接已关闭</translation>
    </message>
    <message>
        <location filename="../../service/ServiceErrorTexts.cpp" line="41"/>
        <source>The controller link has no log-on: a verified connection is refused</source>
        <translation>控制器链路未登录:已拒绝经验证的连接</translation>
    </message>
    <message>
        <location filename="../../service/ServiceErrorTexts.cpp" line="42"/>
        <source>Invalid argument of the tag access</source>
        <translation>变量访问参数无效</translation>
    </message>
</context>
<context>
    <name>HtmlBrowser</name>
    <message>
        <location filename="../Items/views/HtmlBrowser.cpp" line="113"/>
        <source>No document yet</source>
        <translation>尚无文档</translation>
    </message>
    <message>
        <location filename="../Items/views/HtmlBrowser.cpp" line="114"/>
        <source>The document is shown once its name has been read from the controller.</source>
        <translation>从控制器读取到文档名称后即显示该文档。</translation>
    </message>
    <message>
        <location filename="../Items/views/HtmlBrowser.cpp" line="117"/>
        <source>Document not found</source>
        <translation>未找到文档</translation>
    </message>
    <message>
        <location filename="../Items/views/HtmlBrowser.cpp" line="118"/>
        <source>%1 does not exist or cannot be read.</source>
        <translation>%1不存在或无法读取。</translation>
    </message>
    <message>
        <location filename="../Items/views/HtmlBrowser.cpp" line="121"/>
        <source>Document too large</source>
        <translation>文档过大</translation>
    </message>
    <message>
        <location filename="../Items/views/HtmlBrowser.cpp" line="122"/>
        <source>%1 is larger than %2 MB and is not shown.</source>
        <translation>%1大于%2 MB,不予显示。</translation>
    </message>
    <message>
        <location filename="../Items/views/HtmlBrowser.cpp" line="125"/>
        <source>Not a document</source>
        <translation>不是文档</translation>
    </message>
    <message>
        <location filename="../Items/views/HtmlBrowser.cpp" line="126"/>
        <source>%1 is not a document and is not shown. Pages, texts and pictures are shown from the documents folder and from the disks only.</source>
        <translation>%1不是文档,不予显示。仅显示文档文件夹和磁盘中的网页、文本和图片。</translation>
    </message>
</context>
<context>
    <name>HtmlView</name>
    <message>
        <location filename="../Items/views/HtmlView.cpp" line="94"/>
        <source>Open File</source>
        <translation>打开文件</translation>
    </message>
</context>
<context>
    <name>InputContext</name>
    <message>
        <location filename="../../softkeypad/EntryKeys.cpp" line="100"/>
        <source>Min:%1 Max:%2</source>
        <translation>最小值:%1 最大值:%2</translation>
    </message>
    <message>
        <location filename="../../softkeypad/InputContext.cpp" line="798"/>
        <source>Not accepted: %1</source>
        <translation>不接受:%1</translation>
    </message>
    <message>
        <location filename="../../softkeypad/InputContext.cpp" line="761"/>
        <source>Enter: write
Tap again: drop</source>
        <translation>Enter:写入
再点一次:放弃</translation>
    </message>
    <message>
        <location filename="../../softkeypad/InputContext.cpp" line="805"/>
        <source>At most %1 characters</source>
        <translation>最多%1个字符</translation>
    </message>
</context>
<context>
    <name>InputDialog</name>
    <message>
        <location filename="../recipes/dialogs/InputDialog.cpp" line="18"/>
        <source>Data record name:</source>
        <translation>数据记录名称:</translation>
    </message>
    <message>
        <location filename="../recipes/dialogs/InputDialog.cpp" line="40"/>
        <source>Please enter a name: it must not be empty.</source>
        <translation>请输入名称:名称不能为空。</translation>
    </message>
</context>
<context>
    <name>IpLineEdit</name>
    <message>
        <location filename="../../platform/PanelWidgets/IpLineEdit.cpp" line="23"/>
        <source>Four parts of 0 to 255 joined by &quot;.&quot;</source>
        <translation>由&quot;.&quot;连接的四段0到255的数字</translation>
    </message>
</context>
<context>
    <name>LogonDialog</name>
    <message>
        <location filename="../users/LogonDialog.cpp" line="45"/>
        <location filename="../users/LogonDialog.cpp" line="46"/>
        <source>User logon</source>
        <translation>用户登录</translation>
    </message>
    <message>
        <location filename="../users/LogonDialog.cpp" line="47"/>
        <source>User</source>
        <translation>用户</translation>
    </message>
    <message>
        <location filename="../users/LogonDialog.cpp" line="48"/>
        <source>Password</source>
        <translation>密码</translation>
    </message>
    <message>
        <location filename="../users/LogonDialog.cpp" line="49"/>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <location filename="../users/LogonDialog.cpp" line="50"/>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <location filename="../users/LogonDialog.cpp" line="120"/>
        <location filename="../users/LogonDialog.cpp" line="147"/>
        <source>Invalid password!</source>
        <translation>密码无效!</translation>
    </message>
    <message>
        <location filename="../users/LogonDialog.cpp" line="130"/>
        <source>User insufficient authority!</source>
        <translation>用户权限不足!</translation>
    </message>
</context>
<context>
    <name>MQTTPublishNotice</name>
    <message>
        <location filename="../MQTT/MQTTPublishNotice.cpp" line="25"/>
        <source>Not published: the MQTT link is stopped.</source>
        <translation>未发布:MQTT链路已停止。</translation>
    </message>
    <message>
        <location filename="../MQTT/MQTTPublishNotice.cpp" line="27"/>
        <source>Not published: the MQTT link is not connected.</source>
        <translation>未发布:MQTT链路未连接。</translation>
    </message>
    <message>
        <location filename="../MQTT/MQTTPublishNotice.cpp" line="29"/>
        <source>The MQTT link is not connected: the message waits and is sent when the link is back.</source>
        <translation>MQTT连接未建立:消息将等待,连接恢复后发送。</translation>
    </message>
    <message>
        <location filename="../MQTT/MQTTPublishNotice.cpp" line="41"/>
        <source>Publish</source>
        <translation>发布</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <location filename="../app/DamagedProject.cpp" line="11"/>
        <source>Project is damaged!</source>
        <translation>工程已损坏!</translation>
    </message>
    <message>
        <location filename="../mainwindow/MainWindowConnections.cpp" line="232"/>
        <source>Restart takes effect.Do you want to restart now?</source>
        <translation>重启后生效。是否立即重启?</translation>
    </message>
    <message>
        <location filename="../mainwindow/MainWindowLogs.cpp" line="148"/>
        <source>script CopyDataLog time error</source>
        <translation>脚本CopyDataLog时间错误</translation>
    </message>
    <message>
        <location filename="../mainwindow/MainWindowPanel.cpp" line="152"/>
        <source>Do you want to reboot the iot module?</source>
        <translation>是否重启物联网模块?</translation>
    </message>
    <message>
        <location filename="../mainwindow/MainWindowPanel.cpp" line="153"/>
        <source>Do you want to quit the project?</source>
        <translation>是否退出工程?</translation>
    </message>
    <message>
        <location filename="../mainwindow/MainWindowPrint.cpp" line="29"/>
        <source>Printer is not connected!</source>
        <translation>打印机未连接!</translation>
    </message>
    <message>
        <location filename="../mainwindow/MainWindowPrint.cpp" line="30"/>
        <source>Printer model does not support!</source>
        <translation>不支持该打印机型号!</translation>
    </message>
    <message>
        <location filename="../mainwindow/MainWindowPrint.cpp" line="31"/>
        <source>Firmware does not exist or is not readable!</source>
        <translation>固件不存在或不可读!</translation>
    </message>
    <message>
        <location filename="../mainwindow/MainWindowPrint.cpp" line="32"/>
        <source>Print job error!</source>
        <translation>打印作业错误!</translation>
    </message>
    <message>
        <location filename="../mainwindow/MainWindowPrint.cpp" line="33"/>
        <source>There is no data to be printed!</source>
        <translation>没有可打印的数据!</translation>
    </message>
    <message>
        <location filename="../mainwindow/MainWindowPrint.cpp" line="34"/>
        <source>Print successfully!</source>
        <translation>打印成功!</translation>
    </message>
    <message>
        <location filename="../mainwindow/MainWindowPrint.cpp" line="35"/>
        <source>Print failed!</source>
        <translation>打印失败!</translation>
    </message>
    <message>
        <location filename="../mainwindow/MainWindowPrint.cpp" line="36"/>
        <source>Print suspend!</source>
        <translation>打印暂停!</translation>
    </message>
    <message>
        <location filename="../mainwindow/MainWindowPrint.cpp" line="37"/>
        <source>Is the print ...</source>
        <translation>正在打印...</translation>
    </message>
    <message>
        <location filename="../mainwindow/MainWindowPrint.cpp" line="98"/>
        <source>Unknown Error!</source>
        <translation>未知错误!</translation>
    </message>
    <message>
        <location filename="../mainwindow/MainWindowPrint.cpp" line="101"/>
        <location filename="../mainwindow/MainWindowPrint.cpp" line="142"/>
        <source>Print</source>
        <translation>打印</translation>
    </message>
    <message>
        <location filename="../mainwindow/MainWindowPrint.cpp" line="110"/>
        <source>Print failed: serial printing is off in the project&apos;s print settings.</source>
        <translation>打印失败:工程的打印设置中已关闭串口打印。</translation>
    </message>
    <message>
        <location filename="../mainwindow/MainWindowPrint.cpp" line="113"/>
        <source>Print refused: the serial printer is still busy with the last job.</source>
        <translation>打印被拒绝:串口打印机仍在处理上一个作业。</translation>
    </message>
    <message>
        <location filename="../mainwindow/MainWindowPrint.cpp" line="116"/>
        <source>Print refused: the region to print is not on the screen.</source>
        <translation>打印被拒绝:要打印的区域不在画面上。</translation>
    </message>
    <message>
        <location filename="../mainwindow/MainWindowPrint.cpp" line="119"/>
        <source>Print failed: no printer on %1 (%2).</source>
        <translation>打印失败:%1 上没有打印机(%2)。</translation>
    </message>
    <message>
        <location filename="../mainwindow/MainWindowPrint.cpp" line="120"/>
        <source>its port cannot be opened</source>
        <translation>其端口无法打开</translation>
    </message>
    <message>
        <location filename="../mainwindow/MainWindowPrint.cpp" line="123"/>
        <source>Print failed: the printer on %1 does not answer.</source>
        <translation>打印失败:%1 上的打印机无响应。</translation>
    </message>
    <message>
        <location filename="../mainwindow/MainWindowPrint.cpp" line="126"/>
        <source>Print failed: the printer on %1 is out of paper.</source>
        <translation>打印失败:%1 上的打印机缺纸。</translation>
    </message>
    <message>
        <location filename="../mainwindow/MainWindowPrint.cpp" line="129"/>
        <source>Print failed: the printer on %1 reports an error.</source>
        <translation>打印失败:%1 上的打印机报告错误。</translation>
    </message>
    <message>
        <location filename="../mainwindow/MainWindowPrint.cpp" line="132"/>
        <source>Print failed: the printer model set for %1 prints no texts.</source>
        <translation>打印失败:为 %1 设置的打印机型号不能打印文本。</translation>
    </message>
    <message>
        <location filename="../mainwindow/MainWindowPrint.cpp" line="135"/>
        <source>Print failed: the picture could not be prepared for the printer.</source>
        <translation>打印失败:无法为打印机准备图片。</translation>
    </message>
    <message>
        <location filename="../mainwindow/MainWindowSupervisor.cpp" line="221"/>
        <location filename="../mainwindow/MainWindowSupervisor.cpp" line="226"/>
        <source>Logon</source>
        <translation>登录</translation>
    </message>
    <message>
        <location filename="../mainwindow/MainWindowSupervisor.cpp" line="222"/>
        <location filename="../mainwindow/MainWindowUsers.cpp" line="75"/>
        <source>Replace the default password at the logon dialog first!</source>
        <translation>请先在登录对话框中更换默认密码!</translation>
    </message>
    <message>
        <location filename="../mainwindow/MainWindowSupervisor.cpp" line="226"/>
        <source>Duplicate login user</source>
        <translation>登录用户重复</translation>
    </message>
    <message>
        <location filename="../mainwindow/MainWindowUsers.cpp" line="67"/>
        <location filename="../mainwindow/MainWindowUsers.cpp" line="77"/>
        <source>LogOn</source>
        <translation>登录</translation>
    </message>
    <message>
        <location filename="../mainwindow/MainWindowUsers.cpp" line="67"/>
        <source>Username has been logged in!</source>
        <translation>该用户名已登录!</translation>
    </message>
    <message>
        <location filename="../mainwindow/MainWindowUsers.cpp" line="76"/>
        <source>Username and password do not match!</source>
        <translation>用户名与密码不匹配!</translation>
    </message>
    <message>
        <location filename="../mainwindow/MainWindowUsers.cpp" line="121"/>
        <source>User or password is empty!</source>
        <translation>用户名或密码为空!</translation>
    </message>
    <message>
        <location filename="../mainwindow/MainWindowUsers.cpp" line="126"/>
        <source>Please enter the right User!</source>
        <translation>请输入正确的用户!</translation>
    </message>
    <message>
        <location filename="../mainwindow/MainWindowUsers.cpp" line="128"/>
        <source>Change %1&apos;s password success!</source>
        <translation>修改%1的密码成功!</translation>
    </message>
    <message>
        <location filename="../mainwindow/MainWindowUsers.cpp" line="128"/>
        <source>Change %1&apos;s password failed!</source>
        <translation>修改%1的密码失败!</translation>
    </message>
    <message>
        <location filename="../mainwindow/MainWindowUsers.cpp" line="130"/>
        <source>ChangePassword</source>
        <translation>修改密码</translation>
    </message>
    <message>
        <location filename="../mainwindow/MainWindowUsers.cpp" line="153"/>
        <source>PanelRuntime</source>
        <translation>PanelRuntime</translation>
    </message>
    <message>
        <location filename="../mainwindow/MainWindowUsers.cpp" line="153"/>
        <source>Do you want to restore factory settings?</source>
        <translation>是否恢复出厂设置?</translation>
    </message>
</context>
<context>
    <name>NewPasswordDialog</name>
    <message>
        <location filename="../users/NewPasswordDialog.cpp" line="29"/>
        <location filename="../users/NewPasswordDialog.cpp" line="30"/>
        <location filename="../users/NewPasswordDialog.cpp" line="31"/>
        <source>New password</source>
        <translation>新密码</translation>
    </message>
    <message>
        <location filename="../users/NewPasswordDialog.cpp" line="32"/>
        <source>Repeat</source>
        <translation>重复</translation>
    </message>
    <message>
        <location filename="../users/NewPasswordDialog.cpp" line="33"/>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <location filename="../users/NewPasswordDialog.cpp" line="34"/>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <location filename="../users/NewPasswordDialog.cpp" line="46"/>
        <source>The password cannot be empty!</source>
        <translation>密码不能为空!</translation>
    </message>
    <message>
        <location filename="../users/NewPasswordDialog.cpp" line="48"/>
        <source>The default password cannot be kept!</source>
        <translation>不能保留默认密码!</translation>
    </message>
    <message>
        <location filename="../users/NewPasswordDialog.cpp" line="52"/>
        <source>The two passwords differ!</source>
        <translation>两次输入的密码不一致!</translation>
    </message>
</context>
<context>
    <name>NotAvailableNotice</name>
    <message>
        <location filename="../mainwindow/NotAvailableNotice.cpp" line="38"/>
        <source>%1 is not available on this panel</source>
        <translation>%1 在此面板上不可用</translation>
    </message>
</context>
<context>
    <name>NumberIOField</name>
    <message>
        <location filename="../Items/input/NumberIOField.cpp" line="681"/>
        <location filename="../Items/input/NumberIOField.cpp" line="724"/>
        <location filename="../Items/lists/AbstractIOField.cpp" line="249"/>
        <location filename="../Items/recipes/EntryDelegate.cpp" line="129"/>
        <source>Information</source>
        <translation>信息</translation>
    </message>
    <message>
        <location filename="../Items/input/NumberIOField.cpp" line="682"/>
        <source>Are you sure to operate?</source>
        <translation>确定要执行此操作吗?</translation>
    </message>
    <message>
        <location filename="../Items/input/NumberIOField.cpp" line="725"/>
        <location filename="../Items/recipes/EntryDelegate.cpp" line="116"/>
        <source>The input value exceeds limit!</source>
        <translation>输入值超出限制!</translation>
    </message>
</context>
<context>
    <name>OperationRecordView</name>
    <message>
        <location filename="../Items/views/OperationRecordView.cpp" line="30"/>
        <source>UserName</source>
        <translation>用户名</translation>
    </message>
    <message>
        <location filename="../Items/views/OperationRecordView.cpp" line="31"/>
        <source>ComponentName</source>
        <translation>组件名称</translation>
    </message>
    <message>
        <location filename="../Items/views/OperationRecordView.cpp" line="32"/>
        <source>Date</source>
        <translation>日期</translation>
    </message>
    <message>
        <location filename="../Items/views/OperationRecordView.cpp" line="33"/>
        <source>Time</source>
        <translation>时间</translation>
    </message>
    <message>
        <location filename="../Items/views/OperationRecordView.cpp" line="34"/>
        <source>ActionDescription</source>
        <translation>操作描述</translation>
    </message>
    <message>
        <location filename="../Items/views/OperationRecordView.cpp" line="328"/>
        <source>Start Time:</source>
        <translation>开始时间:</translation>
    </message>
    <message>
        <location filename="../Items/views/OperationRecordView.cpp" line="329"/>
        <source>End Time:</source>
        <translation>结束时间:</translation>
    </message>
    <message>
        <location filename="../Items/views/OperationRecordView.cpp" line="330"/>
        <source>Search</source>
        <translation>搜索</translation>
    </message>
</context>
<context>
    <name>PressGate</name>
    <message>
        <location filename="../app/ContextTexts.cpp" line="26"/>
        <source>Information</source>
        <translation>信息</translation>
    </message>
    <message>
        <location filename="../app/ContextTexts.cpp" line="27"/>
        <source>Are you sure to operate?</source>
        <translation>确定要执行此操作吗?</translation>
    </message>
    <message>
        <location filename="../app/ContextTexts.cpp" line="28"/>
        <source>The connection to the controller is down: nothing was written.</source>
        <translation>与控制器的连接已断开:未写入任何值。</translation>
    </message>
    <message>
        <location filename="../app/ContextTexts.cpp" line="29"/>
        <source>The value could not be written to the controller.</source>
        <translation>无法将数值写入控制器。</translation>
    </message>
</context>
<context>
    <name>PrinterServer</name>
    <message>
        <location filename="../print/laser/PrinterPages.cpp" line="124"/>
        <source>History Data Record</source>
        <translation>历史数据记录</translation>
    </message>
    <message>
        <location filename="../print/laser/PrinterPages.cpp" line="178"/>
        <location filename="../print/laser/PrinterPages.cpp" line="182"/>
        <source>Alarm</source>
        <translation>报警</translation>
    </message>
    <message>
        <location filename="../print/laser/PrinterPages.cpp" line="182"/>
        <source>Alarm Logs</source>
        <translation>报警日志</translation>
    </message>
    <message>
        <location filename="../print/laser/PrinterPages.cpp" line="237"/>
        <source>Recipe Data Record</source>
        <translation>配方数据记录</translation>
    </message>
    <message>
        <location filename="../print/laser/PrinterPages.cpp" line="272"/>
        <source>Name</source>
        <translation>名称</translation>
    </message>
    <message>
        <location filename="../print/laser/PrinterPages.cpp" line="272"/>
        <source>Storage location</source>
        <translation>存储位置</translation>
    </message>
    <message>
        <location filename="../print/laser/PrinterPages.cpp" line="272"/>
        <source>Path</source>
        <translation>路径</translation>
    </message>
    <message>
        <location filename="../print/laser/PrinterPages.cpp" line="272"/>
        <source>Number</source>
        <translation>编号</translation>
    </message>
    <message>
        <location filename="../print/laser/PrinterPages.cpp" line="273"/>
        <source>Version</source>
        <translation>版本</translation>
    </message>
    <message>
        <location filename="../print/laser/PrinterPages.cpp" line="273"/>
        <source>Synchronize tags</source>
        <translation>同步变量</translation>
    </message>
    <message>
        <location filename="../print/laser/PrinterPages.cpp" line="273"/>
        <source>Tags offline</source>
        <translation>变量离线</translation>
    </message>
    <message>
        <location filename="../print/laser/PrinterPages.cpp" line="273"/>
        <source>Synchronization</source>
        <translation>同步</translation>
    </message>
</context>
<context>
    <name>QDialogButtonBox</name>
    <message>
        <location filename="../Items/find/FindDialog.cpp" line="70"/>
        <location filename="../Items/find/FindReplaceDialog.cpp" line="92"/>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <location filename="../alarms/SystemAlarmText.cpp" line="21"/>
        <source>Log %1 is full.</source>
        <translation>日志 %1 已满。</translation>
    </message>
    <message>
        <location filename="../alarms/SystemAlarmText.cpp" line="22"/>
        <source>Log %1 is %2 percent full.</source>
        <translation>日志 %1 已使用 %2%。</translation>
    </message>
    <message>
        <location filename="../alarms/SystemAlarmText.cpp" line="23"/>
        <source>Connection failure: %1, station %2.</source>
        <translation>连接失败:%1,站号 %2。</translation>
    </message>
    <message>
        <location filename="../alarms/SystemAlarmText.cpp" line="24"/>
        <source>Connection successful: %1, station %2.</source>
        <translation>连接成功:%1,站号 %2。</translation>
    </message>
    <message>
        <location filename="../alarms/SystemAlarmText.cpp" line="25"/>
        <source>Invalid input of date/time.</source>
        <translation>日期/时间输入无效。</translation>
    </message>
    <message>
        <location filename="../alarms/SystemAlarmText.cpp" line="26"/>
        <source>Overflow range,the valid range is [%1-%2].</source>
        <translation>超出范围,有效范围为 [%1-%2]。</translation>
    </message>
    <message>
        <location filename="../alarms/SystemAlarmText.cpp" line="27"/>
        <source>The Medium of Log is full .</source>
        <translation>日志存储介质已满。</translation>
    </message>
    <message>
        <location filename="../alarms/SystemAlarmText.cpp" line="28"/>
        <source>Tag %1 can not write to PLC.</source>
        <translation>变量 %1 无法写入PLC。</translation>
    </message>
    <message>
        <location filename="../alarms/SystemAlarmText.cpp" line="29"/>
        <source>Invalid PLC job number: %1.</source>
        <translation>无效的PLC作业号:%1。</translation>
    </message>
    <message>
        <location filename="../alarms/SystemAlarmText.cpp" line="30"/>
        <source>No other screens can be selected. No other screens are stored in the internal screen memory.</source>
        <translation>无法选择其他画面。内部画面存储器中没有存储其他画面。</translation>
    </message>
    <message>
        <location filename="../alarms/SystemAlarmText.cpp" line="32"/>
        <source>SIM status: %1.</source>
        <translation>SIM状态:%1。</translation>
    </message>
    <message>
        <location filename="../alarms/SystemAlarmText.cpp" line="33"/>
        <source>IOT status: %1.</source>
        <translation>物联网状态:%1。</translation>
    </message>
    <message>
        <location filename="../alarms/SystemAlarmText.cpp" line="34"/>
        <source>Connection off line: %1, station %2.</source>
        <translation>连接离线:%1,站号 %2。</translation>
    </message>
    <message>
        <location filename="../alarms/SystemAlarmText.cpp" line="35"/>
        <source>%1 read error: %2.</source>
        <translation>%1 读取错误:%2。</translation>
    </message>
    <message>
        <location filename="../alarms/SystemAlarmText.cpp" line="36"/>
        <source>%1 write error: %2.</source>
        <translation>%1 写入错误:%2。</translation>
    </message>
    <message>
        <location filename="../alarms/SystemAlarmText.cpp" line="37"/>
        <source>SD card has not been detected.</source>
        <translation>未检测到SD卡。</translation>
    </message>
    <message>
        <location filename="../alarms/SystemAlarmText.cpp" line="38"/>
        <source>SD card has been detected.</source>
        <translation>已检测到SD卡。</translation>
    </message>
    <message>
        <location filename="../alarms/SystemAlarmText.cpp" line="39"/>
        <source>SD card has been ejected.</source>
        <translation>SD卡已弹出。</translation>
    </message>
    <message>
        <location filename="../alarms/SystemAlarmText.cpp" line="40"/>
        <source>USB has not been detected.</source>
        <translation>未检测到U盘。</translation>
    </message>
    <message>
        <location filename="../alarms/SystemAlarmText.cpp" line="41"/>
        <source>USB card has been detected.</source>
        <translation>已检测到U盘。</translation>
    </message>
    <message>
        <location filename="../alarms/SystemAlarmText.cpp" line="42"/>
        <source>USB has been ejected.</source>
        <translation>U盘已弹出。</translation>
    </message>
    <message>
        <location filename="../alarms/SystemAlarmText.cpp" line="43"/>
        <source>Connection disabled: %1, station %2.</source>
        <translation>连接已禁用:%1,站号 %2。</translation>
    </message>
    <message>
        <location filename="../alarms/SystemAlarmText.cpp" line="44"/>
        <source>Insufficient available memory!</source>
        <translation>可用内存不足!</translation>
    </message>
    <message>
        <location filename="../alarms/SystemAlarmText.cpp" line="48"/>
        <source>Remote link down: %1.</source>
        <translation>远程连接断开:%1。</translation>
    </message>
    <message>
        <location filename="../alarms/SystemAlarmText.cpp" line="49"/>
        <source>Remote link up: %1.</source>
        <translation>远程连接建立:%1。</translation>
    </message>
    <message>
        <location filename="../alarms/SystemAlarmText.cpp" line="51"/>
        <source>System call queue is full: requests refused.</source>
        <translation>系统调用队列已满:请求被拒绝。</translation>
    </message>
    <message>
        <location filename="../alarms/SystemAlarmText.cpp" line="52"/>
        <source>Power supply restored, logging resumed.</source>
        <translation>电源已恢复,记录已继续。</translation>
    </message>
    <message>
        <location filename="../alarms/SystemAlarmText.cpp" line="53"/>
        <source>Power-down link not started: retained data is kept in files.</source>
        <translation>掉电保持通道未启动:保持数据保存在文件中。</translation>
    </message>
    <message>
        <location filename="../alarms/SystemAlarmText.cpp" line="57"/>
        <source>Remote database row set aside: %1.</source>
        <translation>远程数据库的一行已被搁置:%1。</translation>
    </message>
    <message>
        <location filename="../alarms/SystemAlarmText.cpp" line="58"/>
        <source>IP address conflict:%1.</source>
        <translation>IP地址冲突:%1。</translation>
    </message>
    <message>
        <location filename="../alarms/SystemAlarmText.cpp" line="59"/>
        <source>Fingerprint Device:%1,Port:%2 Connect Success</source>
        <translation>指纹设备:%1,端口:%2 连接成功</translation>
    </message>
    <message>
        <location filename="../alarms/SystemAlarmText.cpp" line="60"/>
        <source>Fingerprint Device:%1,Port:%2 Connect Fail</source>
        <translation>指纹设备:%1,端口:%2 连接失败</translation>
    </message>
    <message>
        <location filename="../alarms/SystemAlarmText.cpp" line="61"/>
        <source>Fingerprint Device Data Check Success!</source>
        <translation>指纹设备数据校验成功!</translation>
    </message>
    <message>
        <location filename="../alarms/SystemAlarmText.cpp" line="62"/>
        <source>Fingerprint Device Data Check Error!</source>
        <translation>指纹设备数据校验错误!</translation>
    </message>
    <message>
        <location filename="../alarms/SystemAlarmText.cpp" line="63"/>
        <source>Fingerprint Device Clean Success.</source>
        <translation>指纹设备清除成功。</translation>
    </message>
    <message>
        <location filename="../alarms/SystemAlarmText.cpp" line="150"/>
        <source>err:</source>
        <translation>错误:</translation>
    </message>
    <message>
        <location filename="../iot/IOTFunCode.cpp" line="55"/>
        <source>4G Call faild:%1.</source>
        <translation>4G拨号失败:%1。</translation>
    </message>
    <message>
        <location filename="../iot/IOTFunCode.cpp" line="56"/>
        <source>No this WiFi to connection:%1.</source>
        <translation>未找到要连接的WiFi:%1。</translation>
    </message>
    <message>
        <location filename="../iot/IOTFunCode.cpp" line="57"/>
        <source>Connection WiFi failed:%1.</source>
        <translation>连接WiFi失败:%1。</translation>
    </message>
    <message>
        <location filename="../iot/IOTFunCode.cpp" line="58"/>
        <source>Can not get ip:%1.</source>
        <translation>无法获取IP:%1。</translation>
    </message>
    <message>
        <location filename="../iot/IOTFunCode.cpp" line="59"/>
        <source>TCP connection timeout:%1.</source>
        <translation>TCP连接超时:%1。</translation>
    </message>
    <message>
        <location filename="../iot/IOTFunCode.cpp" line="60"/>
        <source>Can not login Server,the device registration code does not exist:%1.</source>
        <translation>无法登录服务器,设备注册码不存在:%1。</translation>
    </message>
    <message>
        <location filename="../iot/IOTFunCode.cpp" line="61"/>
        <source>Can not login Server,the device registration code already exists:%1.</source>
        <translation>无法登录服务器,设备注册码已存在:%1。</translation>
    </message>
    <message>
        <location filename="../iot/IOTFunCode.cpp" line="62"/>
        <source>Can not login Server,the MD5 check failed:%1.</source>
        <translation>无法登录服务器,MD5校验失败:%1。</translation>
    </message>
    <message>
        <location filename="../iot/IOTFunCode.cpp" line="63"/>
        <source>Can not login Server,server response timeout:%1.</source>
        <translation>无法登录服务器,服务器响应超时:%1。</translation>
    </message>
    <message>
        <location filename="../iot/IOTFunCode.cpp" line="64"/>
        <source>4G module not recognized:%1.</source>
        <translation>未识别到4G模块:%1。</translation>
    </message>
    <message>
        <location filename="../iot/IOTFunCode.cpp" line="65"/>
        <source>SIM card not recognized:%1.</source>
        <translation>未识别到SIM卡:%1。</translation>
    </message>
    <message>
        <location filename="../iot/IOTFunCode.cpp" line="66"/>
        <source>WiFi module not recognized:%1.</source>
        <translation>未识别到WiFi模块:%1。</translation>
    </message>
    <message>
        <location filename="../iot/IOTFunCode.cpp" line="67"/>
        <source>SD card read only:%1.</source>
        <translation>SD卡只读:%1。</translation>
    </message>
    <message>
        <location filename="../iot/IOTFunCode.cpp" line="68"/>
        <source>Flash read only:%1.</source>
        <translation>Flash只读:%1。</translation>
    </message>
    <message>
        <location filename="../iot/IOTFunCode.cpp" line="69"/>
        <source>4G signal is weak :%1.</source>
        <translation>4G信号弱:%1。</translation>
    </message>
    <message>
        <location filename="../iot/IOTFunCode.cpp" line="70"/>
        <source>WiFi signal is weak:%1.</source>
        <translation>WiFi信号弱:%1。</translation>
    </message>
    <message>
        <location filename="../iot/IOTFunCode.cpp" line="71"/>
        <source>Heartbeat timeout with server:%1.</source>
        <translation>与服务器心跳超时:%1。</translation>
    </message>
    <message>
        <location filename="../iot/IOTFunCode.cpp" line="297"/>
        <source>Remote Debug:%1.</source>
        <translation>远程调试:%1。</translation>
    </message>
    <message>
        <location filename="../iot/IOTFunCode.cpp" line="438"/>
        <source>Heartbeat timeout with IOT service:%1.</source>
        <translation>与物联网服务心跳超时:%1。</translation>
    </message>
    <message>
        <location filename="../Items/base/OperationRecordText.cpp" line="45"/>
        <source>Tag</source>
        <translation>变量</translation>
    </message>
    <message>
        <location filename="../Items/base/OperationRecordText.cpp" line="46"/>
        <source>From</source>
        <translation>从</translation>
    </message>
    <message>
        <location filename="../Items/base/OperationRecordText.cpp" line="47"/>
        <source>to</source>
        <translation>改为</translation>
    </message>
    <message>
        <location filename="../Items/buttons/PushButtonItem.cpp" line="336"/>
        <location filename="../Items/lamps/BitButton.cpp" line="343"/>
        <location filename="../screens/ScreenScene.cpp" line="395"/>
        <source>clicked</source>
        <translation>单击</translation>
    </message>
    <message>
        <location filename="../Items/datetime/CalendarDialog.cpp" line="46"/>
        <location filename="../recipes/dialogs/RecipeDialogFrame.cpp" line="29"/>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <location filename="../Items/datetime/CalendarDialog.cpp" line="47"/>
        <location filename="../recipes/dialogs/RecipeDialogFrame.cpp" line="30"/>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <location filename="../Items/lists/AbstractIOField.cpp" line="269"/>
        <source>write: %1-&gt;%2</source>
        <translation>写入:%1-&gt;%2</translation>
    </message>
    <message>
        <location filename="../Items/recipes/EntryLineEdit.cpp" line="79"/>
        <source>Min:%1 Max:%2</source>
        <translation>最小值:%1 最大值:%2</translation>
    </message>
    <message>
        <location filename="../Items/recipes/RecipeView.cpp" line="514"/>
        <source>recipe load</source>
        <translation>配方加载</translation>
    </message>
    <message>
        <location filename="../Items/recipes/RecipeView.cpp" line="562"/>
        <source>record Load :</source>
        <translation>记录加载:</translation>
    </message>
    <message>
        <location filename="../recipes/store/RecipeCsvFile.cpp" line="252"/>
        <source>name</source>
        <translation>名称</translation>
    </message>
    <message>
        <location filename="../recipes/store/RecipeCsvFile.cpp" line="252"/>
        <source>displayName</source>
        <translation>显示名称</translation>
    </message>
    <message>
        <location filename="../recipes/store/RecipeCsvFile.cpp" line="253"/>
        <source>Id</source>
        <translation>序号</translation>
    </message>
</context>
<context>
    <name>QPlatformTheme</name>
    <message>
        <location filename="../app/ContextTexts.cpp" line="11"/>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <location filename="../app/ContextTexts.cpp" line="12"/>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <location filename="../app/ContextTexts.cpp" line="13"/>
        <source>&amp;Yes</source>
        <translation>是(&amp;Y)</translation>
    </message>
    <message>
        <location filename="../app/ContextTexts.cpp" line="14"/>
        <source>&amp;No</source>
        <translation>否(&amp;N)</translation>
    </message>
    <message>
        <location filename="../app/ContextTexts.cpp" line="15"/>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <location filename="../app/ContextTexts.cpp" line="16"/>
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message>
        <location filename="../app/ContextTexts.cpp" line="17"/>
        <source>Apply</source>
        <translation>应用</translation>
    </message>
    <message>
        <location filename="../app/ContextTexts.cpp" line="18"/>
        <source>Discard</source>
        <translation>放弃</translation>
    </message>
    <message>
        <location filename="../app/ContextTexts.cpp" line="19"/>
        <source>Reset</source>
        <translation>重置</translation>
    </message>
    <message>
        <location filename="../app/ContextTexts.cpp" line="20"/>
        <source>Open</source>
        <translation>打开</translation>
    </message>
    <message>
        <location filename="../app/ContextTexts.cpp" line="21"/>
        <source>Retry</source>
        <translation>重试</translation>
    </message>
    <message>
        <location filename="../app/ContextTexts.cpp" line="22"/>
        <source>Ignore</source>
        <translation>忽略</translation>
    </message>
    <message>
        <location filename="../app/ContextTexts.cpp" line="23"/>
        <source>Abort</source>
        <translation>中止</translation>
    </message>
    <message>
        <location filename="../app/ContextTexts.cpp" line="24"/>
        <source>Help</source>
        <translation>帮助</translation>
    </message>
    <message>
        <location filename="../app/ContextTexts.cpp" line="25"/>
        <source>Restore Defaults</source>
        <translation>恢复默认值</translation>
    </message>
</context>
<context>
    <name>QSSFileDialog</name>
    <message>
        <location filename="../../platform/PanelWidgets/QSSFileDialog.cpp" line="68"/>
        <source>Up</source>
        <translation>向上</translation>
    </message>
    <message>
        <location filename="../../platform/PanelWidgets/QSSFileDialog.cpp" line="83"/>
        <source>Open</source>
        <translation>打开</translation>
    </message>
    <message>
        <location filename="../../platform/PanelWidgets/QSSFileDialog.cpp" line="83"/>
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message>
        <location filename="../../platform/PanelWidgets/QSSFileDialog.cpp" line="85"/>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <location filename="../../platform/PanelWidgets/QSSFileDialog.cpp" line="260"/>
        <source>Type a file name first.</source>
        <translation>请先输入文件名。</translation>
    </message>
    <message>
        <location filename="../../platform/PanelWidgets/QSSFileDialog.cpp" line="265"/>
        <source>A file name without &quot;/&quot; or &quot;..&quot;, please.</source>
        <translation>文件名中请不要包含&quot;/&quot;或&quot;..&quot;。</translation>
    </message>
    <message>
        <location filename="../../platform/PanelWidgets/QSSFileDialog.cpp" line="277"/>
        <source>No such file here.</source>
        <translation>此处没有该文件。</translation>
    </message>
    <message>
        <location filename="../../platform/PanelWidgets/QSSFileDialog.cpp" line="277"/>
        <source>This name cannot be written here.</source>
        <translation>无法在此处写入该名称。</translation>
    </message>
    <message>
        <location filename="../../platform/PanelWidgets/QSSFileDialog.cpp" line="289"/>
        <source>%1 already exists.
Do you want to replace it?</source>
        <translation>%1已存在。
是否替换?</translation>
    </message>
</context>
<context>
    <name>RecipeView</name>
    <message>
        <location filename="../Items/recipes/RecipeView.cpp" line="48"/>
        <source>Help</source>
        <translation>帮助</translation>
    </message>
    <message>
        <location filename="../Items/recipes/RecipeView.cpp" line="49"/>
        <source>New</source>
        <translation>新建</translation>
    </message>
    <message>
        <location filename="../Items/recipes/RecipeView.cpp" line="50"/>
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message>
        <location filename="../Items/recipes/RecipeView.cpp" line="51"/>
        <source>SaveAs</source>
        <translation>另存为</translation>
    </message>
    <message>
        <location filename="../Items/recipes/RecipeView.cpp" line="52"/>
        <source>Delete</source>
        <translation>删除</translation>
    </message>
    <message>
        <location filename="../Items/recipes/RecipeView.cpp" line="53"/>
        <source>Synchronize</source>
        <translation>同步</translation>
    </message>
    <message>
        <location filename="../Items/recipes/RecipeView.cpp" line="54"/>
        <source>ToPLC</source>
        <translation>写入PLC</translation>
    </message>
    <message>
        <location filename="../Items/recipes/RecipeView.cpp" line="55"/>
        <source>FromPLC</source>
        <translation>读取PLC</translation>
    </message>
    <message>
        <location filename="../Items/recipes/RecipeView.cpp" line="56"/>
        <location filename="../Items/recipes/RecipeViewCommands.cpp" line="368"/>
        <source>Rename</source>
        <translation>重命名</translation>
    </message>
    <message>
        <location filename="../Items/recipes/RecipeView.cpp" line="57"/>
        <source>Print</source>
        <translation>打印</translation>
    </message>
    <message>
        <location filename="../Items/recipes/RecipeView.cpp" line="221"/>
        <source>Recipe name:</source>
        <translation>配方名称:</translation>
    </message>
    <message>
        <location filename="../Items/recipes/RecipeView.cpp" line="222"/>
        <source>Data record name:</source>
        <translation>数据记录名称:</translation>
    </message>
    <message>
        <location filename="../Items/recipes/RecipeView.cpp" line="223"/>
        <location filename="../Items/recipes/RecipeView.cpp" line="224"/>
        <source>Number:</source>
        <translation>编号:</translation>
    </message>
    <message>
        <location filename="../Items/recipes/RecipeView.cpp" line="225"/>
        <source>Entry name</source>
        <translation>条目名称</translation>
    </message>
    <message>
        <location filename="../Items/recipes/RecipeView.cpp" line="226"/>
        <source>Value</source>
        <translation>值</translation>
    </message>
    <message>
        <location filename="../Items/recipes/RecipeView.cpp" line="423"/>
        <location filename="../Items/recipes/RecipeView.cpp" line="429"/>
        <location filename="../Items/recipes/RecipeView.cpp" line="445"/>
        <location filename="../Items/recipes/RecipeView.cpp" line="451"/>
        <location filename="../Items/recipes/RecipeView.cpp" line="476"/>
        <location filename="../Items/recipes/RecipeView.cpp" line="482"/>
        <location filename="../Items/recipes/RecipeView.cpp" line="545"/>
        <location filename="../Items/recipes/RecipeViewCommands.cpp" line="339"/>
        <source>Error</source>
        <translation>错误</translation>
    </message>
    <message>
        <location filename="../Items/recipes/RecipeView.cpp" line="472"/>
        <location filename="../Items/recipes/RecipeView.cpp" line="543"/>
        <source>Loading the data...</source>
        <translation>正在加载数据...</translation>
    </message>
    <message>
        <location filename="../Items/recipes/RecipeView.cpp" line="512"/>
        <source>The recipe is read</source>
        <translation>配方已读取</translation>
    </message>
    <message>
        <location filename="../Items/recipes/RecipeView.cpp" line="561"/>
        <source>The data record is read</source>
        <translation>数据记录已读取</translation>
    </message>
    <message>
        <location filename="../Items/recipes/RecipeViewCommands.cpp" line="72"/>
        <location filename="../Items/recipes/RecipeViewCommands.cpp" line="80"/>
        <location filename="../Items/recipes/RecipeViewCommands.cpp" line="201"/>
        <location filename="../Items/recipes/RecipeViewCommands.cpp" line="324"/>
        <source>Command now not possible!</source>
        <translation>当前无法执行命令!</translation>
    </message>
    <message>
        <location filename="../Items/recipes/RecipeViewCommands.cpp" line="149"/>
        <source>Save %1&apos;s data record %2?</source>
        <translation>是否保存%1的数据记录%2?</translation>
    </message>
    <message>
        <location filename="../Items/recipes/RecipeViewCommands.cpp" line="163"/>
        <source>%1 exists, overwrite it?</source>
        <translation>%1已存在,是否覆盖?</translation>
    </message>
    <message>
        <location filename="../Items/recipes/RecipeViewCommands.cpp" line="165"/>
        <location filename="../Items/recipes/RecipeViewCommands.cpp" line="400"/>
        <location filename="../Items/recipes/RecipeViewCommands.cpp" line="455"/>
        <location filename="../Items/recipes/RecipeViewCommands.cpp" line="518"/>
        <location filename="../Items/recipes/RecipeViewCommands.cpp" line="527"/>
        <source>Error, action aborted!</source>
        <translation>错误,操作已中止!</translation>
    </message>
    <message>
        <location filename="../Items/recipes/RecipeViewCommands.cpp" line="178"/>
        <source>Saving the data record...</source>
        <translation>正在保存数据记录...</translation>
    </message>
    <message>
        <location filename="../Items/recipes/RecipeViewCommands.cpp" line="181"/>
        <source>The data record is saved</source>
        <translation>数据记录已保存</translation>
    </message>
    <message>
        <location filename="../Items/recipes/RecipeViewCommands.cpp" line="181"/>
        <source>Save error</source>
        <translation>保存错误</translation>
    </message>
    <message>
        <location filename="../Items/recipes/RecipeViewCommands.cpp" line="208"/>
        <source>Data record saved</source>
        <translation>数据记录已保存</translation>
    </message>
    <message>
        <location filename="../Items/recipes/RecipeViewCommands.cpp" line="233"/>
        <location filename="../recipes/RecipeManager.cpp" line="671"/>
        <source>Data record number beyond the maximum limit</source>
        <translation>数据记录编号超出最大限制</translation>
    </message>
    <message>
        <location filename="../Items/recipes/RecipeViewCommands.cpp" line="233"/>
        <location filename="../recipes/RecipeManager.cpp" line="672"/>
        <source>maximum</source>
        <translation>最大值</translation>
    </message>
    <message>
        <location filename="../Items/recipes/RecipeViewCommands.cpp" line="237"/>
        <location filename="../Items/recipes/RecipeViewCommands.cpp" line="362"/>
        <source>Ready</source>
        <translation>就绪</translation>
    </message>
    <message>
        <location filename="../Items/recipes/RecipeViewCommands.cpp" line="238"/>
        <location filename="../recipes/RecipeManager.cpp" line="657"/>
        <source>New data record</source>
        <translation>新建数据记录</translation>
    </message>
    <message>
        <location filename="../Items/recipes/RecipeViewCommands.cpp" line="243"/>
        <location filename="../Items/recipes/RecipeViewCommands.cpp" line="373"/>
        <location filename="../recipes/RecipeManager.cpp" line="664"/>
        <source>Data record name already assigned</source>
        <translation>数据记录名称已被使用</translation>
    </message>
    <message>
        <location filename="../Items/recipes/RecipeViewCommands.cpp" line="257"/>
        <source>Load data error</source>
        <translation>加载数据错误</translation>
    </message>
    <message>
        <location filename="../Items/recipes/RecipeViewCommands.cpp" line="264"/>
        <source>The data record is create success</source>
        <translation>数据记录创建成功</translation>
    </message>
    <message>
        <location filename="../Items/recipes/RecipeViewCommands.cpp" line="287"/>
        <source>Save as</source>
        <translation>另存为</translation>
    </message>
    <message>
        <location filename="../Items/recipes/RecipeViewCommands.cpp" line="329"/>
        <location filename="../recipes/RecipeManager.cpp" line="622"/>
        <source>Be sure to remove %1&apos;s %2?</source>
        <translation>确定要删除%1的%2吗?</translation>
    </message>
    <message>
        <location filename="../Items/recipes/RecipeViewCommands.cpp" line="337"/>
        <source>Deleting the data record...</source>
        <translation>正在删除数据记录...</translation>
    </message>
    <message>
        <location filename="../Items/recipes/RecipeViewCommands.cpp" line="353"/>
        <source>The data record is deleted</source>
        <translation>数据记录已删除</translation>
    </message>
    <message>
        <location filename="../Items/recipes/RecipeViewCommands.cpp" line="365"/>
        <source>There is no data record selected.</source>
        <translation>未选择数据记录。</translation>
    </message>
    <message>
        <location filename="../Items/recipes/RecipeViewCommands.cpp" line="382"/>
        <source>Rename failed!</source>
        <translation>重命名失败!</translation>
    </message>
    <message>
        <location filename="../Items/recipes/RecipeViewCommands.cpp" line="385"/>
        <source>Rename success!</source>
        <translation>重命名成功!</translation>
    </message>
    <message>
        <location filename="../Items/recipes/RecipeViewCommands.cpp" line="403"/>
        <location filename="../Items/recipes/RecipeViewCommands.cpp" line="518"/>
        <source>Comparison completed</source>
        <translation>比较完成</translation>
    </message>
    <message>
        <location filename="../Items/recipes/RecipeViewCommands.cpp" line="451"/>
        <source>Writing the data record to device,please wait a monment...</source>
        <translation>正在将数据记录写入设备,请稍候...</translation>
    </message>
    <message>
        <location filename="../Items/recipes/RecipeViewCommands.cpp" line="452"/>
        <source>Getting the data record from device,please wait a monment...</source>
        <translation>正在从设备读取数据记录,请稍候...</translation>
    </message>
    <message>
        <location filename="../recipes/RecipeManager.cpp" line="606"/>
        <source>Overwrite %1 %2 ?</source>
        <translation>是否覆盖%1 %2 ?</translation>
    </message>
    <message>
        <location filename="../recipes/RecipeManager.cpp" line="607"/>
        <source>Overwrite Recipe%1 DataRecord%2 ?</source>
        <translation>是否覆盖配方%1的数据记录%2 ?</translation>
    </message>
    <message>
        <location filename="../recipes/RecipeManager.cpp" line="609"/>
        <source>All Recipes</source>
        <translation>所有配方</translation>
    </message>
    <message>
        <location filename="../recipes/RecipeManager.cpp" line="615"/>
        <source>All DataRecords</source>
        <translation>所有数据记录</translation>
    </message>
    <message>
        <location filename="../recipes/RecipeManager.cpp" line="696"/>
        <source>Data record does not exist, create it?</source>
        <translation>数据记录不存在,是否创建?</translation>
    </message>
    <message>
        <location filename="../recipes/RecipeManager.cpp" line="712"/>
        <source>Data record &apos;%1&apos; does not exist, create it?</source>
        <translation>数据记录&apos;%1&apos;不存在,是否创建?</translation>
    </message>
</context>
<context>
    <name>RemoteDBView</name>
    <message>
        <location filename="../Items/views/RemoteDBView.cpp" line="25"/>
        <source>Search</source>
        <translation>搜索</translation>
    </message>
    <message>
        <location filename="../Items/views/RemoteDBView.cpp" line="25"/>
        <source>First</source>
        <translation>首页</translation>
    </message>
    <message>
        <location filename="../Items/views/RemoteDBView.cpp" line="26"/>
        <source>Prev</source>
        <translation>上一页</translation>
    </message>
    <message>
        <location filename="../Items/views/RemoteDBView.cpp" line="26"/>
        <source>Next</source>
        <translation>下一页</translation>
    </message>
    <message>
        <location filename="../Items/views/RemoteDBView.cpp" line="27"/>
        <source>Last</source>
        <translation>末页</translation>
    </message>
    <message>
        <location filename="../Items/views/RemoteDBView.cpp" line="204"/>
        <source>No link</source>
        <translation>未连接</translation>
    </message>
</context>
<context>
    <name>RenameDialog</name>
    <message>
        <location filename="../recipes/dialogs/RenameDialog.cpp" line="28"/>
        <source>Number:</source>
        <translation>编号:</translation>
    </message>
    <message>
        <location filename="../recipes/dialogs/RenameDialog.cpp" line="29"/>
        <source>Name:</source>
        <translation>名称:</translation>
    </message>
    <message>
        <location filename="../recipes/dialogs/RenameDialog.cpp" line="45"/>
        <source>Please enter a name: it must not be empty.</source>
        <translation>请输入名称:名称不能为空。</translation>
    </message>
</context>
<context>
    <name>SetIotCard</name>
    <message>
        <location filename="../Items/iot/SetIotCard.cpp" line="17"/>
        <source>If you do not know the APN account.</source>
        <translation>如果您不知道APN账号,</translation>
    </message>
    <message>
        <location filename="../Items/iot/SetIotCard.cpp" line="18"/>
        <source>Please contact the operator to obtain the APN account.</source>
        <translation>请联系运营商获取APN账号。</translation>
    </message>
    <message>
        <location filename="../Items/iot/SetIotCard.cpp" line="19"/>
        <source>APN Name:</source>
        <translation>APN名称:</translation>
    </message>
    <message>
        <location filename="../Items/iot/SetIotCard.cpp" line="20"/>
        <source>APN Account:</source>
        <translation>APN账号:</translation>
    </message>
    <message>
        <location filename="../Items/iot/SetIotCard.cpp" line="21"/>
        <source>APN Password:</source>
        <translation>APN密码:</translation>
    </message>
    <message>
        <location filename="../Items/iot/SetIotCard.cpp" line="72"/>
        <source>Set</source>
        <translation>设置</translation>
    </message>
    <message>
        <location filename="../Items/iot/SetIotCard.cpp" line="73"/>
        <source>Set Help</source>
        <translation>设置帮助</translation>
    </message>
    <message>
        <location filename="../Items/iot/SetIotCard.cpp" line="74"/>
        <location filename="../Items/iot/SetIotCard.cpp" line="130"/>
        <source>Restore Default Settings</source>
        <translation>恢复默认设置</translation>
    </message>
    <message>
        <location filename="../Items/iot/SetIotCard.cpp" line="92"/>
        <source>The APN settings were sent to the IoT module.</source>
        <translation>APN设置已发送至物联网模块。</translation>
    </message>
    <message>
        <location filename="../Items/iot/SetIotCard.cpp" line="95"/>
        <source>The APN settings were sent, but the IoT module has not answered for %1 s: it may be off or restarting.</source>
        <translation>APN设置已发送,但物联网模块已有%1 s未应答:可能已关闭或正在重启。</translation>
    </message>
    <message>
        <location filename="../Items/iot/SetIotCard.cpp" line="100"/>
        <source>The APN settings were sent, but the IoT module has not answered since the panel started: it may be off or missing.</source>
        <translation>APN设置已发送,但自面板启动以来物联网模块一直未应答:可能已关闭或不存在。</translation>
    </message>
    <message>
        <location filename="../Items/iot/SetIotCard.cpp" line="104"/>
        <source>The APN settings were not sent: this panel has no link to an IoT module.</source>
        <translation>APN设置未发送:本面板未连接物联网模块。</translation>
    </message>
    <message>
        <location filename="../Items/iot/SetIotCard.cpp" line="107"/>
        <source>The APN settings were not sent: the IoT module link refused them.</source>
        <translation>APN设置未发送:物联网模块连接拒绝了该设置。</translation>
    </message>
    <message>
        <location filename="../Items/iot/SetIotCard.cpp" line="111"/>
        <source>APN settings</source>
        <translation>APN设置</translation>
    </message>
    <message>
        <location filename="../Items/iot/SetIotCard.cpp" line="122"/>
        <source>If you do not know the APN account.
Please contact the operator to obtain the APN account.</source>
        <translation>如果您不知道APN账号,
请联系运营商获取APN账号。</translation>
    </message>
    <message>
        <location filename="../Items/iot/SetIotCard.cpp" line="131"/>
        <source>Restore the default APN settings? The IoT module&apos;s APN name, account and password are cleared.</source>
        <translation>是否恢复默认APN设置?物联网模块的APN名称、账号和密码将被清除。</translation>
    </message>
</context>
<context>
    <name>SetWiFi</name>
    <message>
        <location filename="../Items/iot/SetWiFi.cpp" line="22"/>
        <source>WiFi Switch:</source>
        <translation>WiFi开关:</translation>
    </message>
    <message>
        <location filename="../Items/iot/SetWiFi.cpp" line="23"/>
        <source>WiFi Mode:</source>
        <translation>WiFi模式:</translation>
    </message>
    <message>
        <location filename="../Items/iot/SetWiFi.cpp" line="24"/>
        <source>WiFi EncryMode:</source>
        <translation>WiFi加密方式:</translation>
    </message>
    <message>
        <location filename="../Items/iot/SetWiFi.cpp" line="25"/>
        <source>WiFi Name:</source>
        <translation>WiFi名称:</translation>
    </message>
    <message>
        <location filename="../Items/iot/SetWiFi.cpp" line="26"/>
        <source>WiFi Password:</source>
        <translation>WiFi密码:</translation>
    </message>
    <message>
        <location filename="../Items/iot/SetWiFi.cpp" line="119"/>
        <source>Flush</source>
        <translation>刷新</translation>
    </message>
    <message>
        <location filename="../Items/iot/SetWiFi.cpp" line="120"/>
        <source>Set</source>
        <translation>设置</translation>
    </message>
    <message>
        <location filename="../Items/iot/SetWiFi.cpp" line="147"/>
        <source>The Wi-Fi settings were sent to the IoT module.</source>
        <translation>Wi-Fi设置已发送至物联网模块。</translation>
    </message>
    <message>
        <location filename="../Items/iot/SetWiFi.cpp" line="150"/>
        <source>The Wi-Fi settings were sent, but the IoT module has not answered for %1 s: it may be off or restarting.</source>
        <translation>Wi-Fi设置已发送,但物联网模块已有%1 s未应答:可能已关闭或正在重启。</translation>
    </message>
    <message>
        <location filename="../Items/iot/SetWiFi.cpp" line="155"/>
        <source>The Wi-Fi settings were sent, but the IoT module has not answered since the panel started: it may be off or missing.</source>
        <translation>Wi-Fi设置已发送,但自面板启动以来物联网模块一直未应答:可能已关闭或不存在。</translation>
    </message>
    <message>
        <location filename="../Items/iot/SetWiFi.cpp" line="159"/>
        <source>The Wi-Fi settings were not sent: this panel has no link to an IoT module.</source>
        <translation>Wi-Fi设置未发送:本面板未连接物联网模块。</translation>
    </message>
    <message>
        <location filename="../Items/iot/SetWiFi.cpp" line="162"/>
        <source>The Wi-Fi settings were not sent: the IoT module link refused them.</source>
        <translation>Wi-Fi设置未发送:物联网模块连接拒绝了该设置。</translation>
    </message>
    <message>
        <location filename="../Items/iot/SetWiFi.cpp" line="166"/>
        <source>Wi-Fi settings</source>
        <translation>Wi-Fi设置</translation>
    </message>
    <message>
        <location filename="../Items/iot/SetWiFi.cpp" line="171"/>
        <source>warning</source>
        <translation>警告</translation>
    </message>
    <message>
        <location filename="../Items/iot/SetWiFi.cpp" line="210"/>
        <source>The scan request was sent, but the IoT module has not answered for %1 s: it may be off or restarting.</source>
        <translation>扫描请求已发送,但物联网模块已 %1 秒未应答:它可能已关闭或正在重启。</translation>
    </message>
    <message>
        <location filename="../Items/iot/SetWiFi.cpp" line="215"/>
        <source>The scan request was sent, but the IoT module has not answered since the panel started: it may be off or missing.</source>
        <translation>扫描请求已发送,但自面板启动以来物联网模块从未应答:它可能已关闭或不存在。</translation>
    </message>
    <message>
        <location filename="../Items/iot/SetWiFi.cpp" line="219"/>
        <source>No scan was asked for: this panel has no link to an IoT module.</source>
        <translation>未请求扫描:本面板没有与物联网模块的连接。</translation>
    </message>
    <message>
        <location filename="../Items/iot/SetWiFi.cpp" line="222"/>
        <source>No scan was asked for: the IoT module link refused the request.</source>
        <translation>未请求扫描:物联网模块连接拒绝了该请求。</translation>
    </message>
    <message>
        <location filename="../Items/iot/SetWiFi.cpp" line="225"/>
        <source>Wi-Fi scan</source>
        <translation>Wi-Fi 扫描</translation>
    </message>
    <message>
        <location filename="../Items/iot/SetWiFi.cpp" line="249"/>
        <location filename="../Items/iot/SetWiFi.cpp" line="278"/>
        <source>Please input password,password length not less 8 </source>
        <translation>请输入密码,密码长度不少于8位 </translation>
    </message>
    <message>
        <location filename="../Items/iot/SetWiFi.cpp" line="271"/>
        <source>Please input wifi name</source>
        <translation>请输入WiFi名称</translation>
    </message>
</context>
<context>
    <name>StatusThread</name>
    <message>
        <location filename="../../service/status/NetworkStatusRegisters.cpp" line="150"/>
        <source>Occur</source>
        <translation>发生</translation>
    </message>
    <message>
        <location filename="../../service/status/NetworkStatusRegisters.cpp" line="151"/>
        <source>Release</source>
        <translation>恢复</translation>
    </message>
    <message>
        <location filename="../../service/status/NetworkStatusRegisters.cpp" line="153"/>
        <source>IP address conflict:%1.</source>
        <translation>IP地址冲突:%1。</translation>
    </message>
</context>
<context>
    <name>SuperPwdDialog</name>
    <message>
        <location filename="../users/SuperPwdDialog.cpp" line="31"/>
        <location filename="../users/SuperPwdDialog.cpp" line="32"/>
        <location filename="../users/SuperPwdDialog.cpp" line="68"/>
        <source>Restore default password</source>
        <translation>恢复默认密码</translation>
    </message>
    <message>
        <location filename="../users/SuperPwdDialog.cpp" line="33"/>
        <source>SuperPassword</source>
        <translation>超级密码</translation>
    </message>
    <message>
        <location filename="../users/SuperPwdDialog.cpp" line="34"/>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <location filename="../users/SuperPwdDialog.cpp" line="35"/>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <location filename="../users/SuperPwdDialog.cpp" line="60"/>
        <source>Invalid superPassword!</source>
        <translation>超级密码无效!</translation>
    </message>
    <message>
        <location filename="../users/SuperPwdDialog.cpp" line="69"/>
        <source>Restore %1&apos;s default password(%2) success!</source>
        <translation>恢复%1的默认密码(%2)成功!</translation>
    </message>
    <message>
        <location filename="../users/SuperPwdDialog.cpp" line="69"/>
        <source>All Users</source>
        <translation>所有用户</translation>
    </message>
</context>
<context>
    <name>TagMonitorView</name>
    <message>
        <location filename="../Items/views/TagMonitorView.cpp" line="15"/>
        <source>Describe</source>
        <translation>描述</translation>
    </message>
    <message>
        <location filename="../Items/views/TagMonitorView.cpp" line="16"/>
        <source>Address</source>
        <translation>地址</translation>
    </message>
    <message>
        <location filename="../Items/views/TagMonitorView.cpp" line="17"/>
        <source>Status</source>
        <translation>状态</translation>
    </message>
</context>
<context>
    <name>TrendView</name>
    <message>
        <location filename="../Items/trends/TrendView.cpp" line="74"/>
        <source>Trend</source>
        <translation>趋势</translation>
    </message>
    <message>
        <location filename="../Items/trends/TrendView.cpp" line="74"/>
        <source>Tag connection</source>
        <translation>变量连接</translation>
    </message>
    <message>
        <location filename="../Items/trends/TrendView.cpp" line="74"/>
        <source>Value</source>
        <translation>值</translation>
    </message>
    <message>
        <location filename="../Items/trends/TrendView.cpp" line="75"/>
        <source>Date/Time</source>
        <translation>日期/时间</translation>
    </message>
    <message>
        <location filename="../Items/trends/TrendView.cpp" line="75"/>
        <source>X Value</source>
        <translation>X值</translation>
    </message>
</context>
<context>
    <name>UnsavedEditsQuestion</name>
    <message>
        <location filename="../Items/gcode/UnsavedEditsQuestion.cpp" line="7"/>
        <source>Unsaved changes</source>
        <translation>未保存的更改</translation>
    </message>
    <message>
        <location filename="../Items/gcode/UnsavedEditsQuestion.cpp" line="7"/>
        <source>The changes to %1 are not saved.</source>
        <translation>%1的更改尚未保存。</translation>
    </message>
    <message>
        <location filename="../Items/gcode/UnsavedEditsQuestion.cpp" line="17"/>
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message>
        <location filename="../Items/gcode/UnsavedEditsQuestion.cpp" line="18"/>
        <source>Discard</source>
        <translation>放弃</translation>
    </message>
</context>
<context>
    <name>UserDialog</name>
    <message>
        <location filename="../Items/users/UserDialog.cpp" line="140"/>
        <location filename="../Items/users/UserDialog.cpp" line="141"/>
        <source>User editor</source>
        <translation>用户编辑</translation>
    </message>
    <message>
        <location filename="../Items/users/UserDialog.cpp" line="142"/>
        <source>Name</source>
        <translation>名称</translation>
    </message>
    <message>
        <location filename="../Items/users/UserDialog.cpp" line="142"/>
        <source>Password</source>
        <translation>密码</translation>
    </message>
    <message>
        <location filename="../Items/users/UserDialog.cpp" line="142"/>
        <source>ConfirmPassword</source>
        <translation>确认密码</translation>
    </message>
    <message>
        <location filename="../Items/users/UserDialog.cpp" line="143"/>
        <source>Group</source>
        <translation>用户组</translation>
    </message>
    <message>
        <location filename="../Items/users/UserDialog.cpp" line="143"/>
        <source>Logout time</source>
        <translation>注销时间</translation>
    </message>
    <message>
        <location filename="../Items/users/UserDialog.cpp" line="143"/>
        <source>User grade</source>
        <translation>用户等级</translation>
    </message>
    <message>
        <location filename="../Items/users/UserDialog.cpp" line="149"/>
        <source>Fingerprint Manage</source>
        <translation>指纹管理</translation>
    </message>
    <message>
        <location filename="../Items/users/UserDialog.cpp" line="150"/>
        <source>Operation Tips</source>
        <translation>操作提示</translation>
    </message>
    <message>
        <location filename="../Items/users/UserDialog.cpp" line="151"/>
        <source>Add Fingerprint</source>
        <translation>添加指纹</translation>
    </message>
    <message>
        <location filename="../Items/users/UserDialog.cpp" line="152"/>
        <source>Del Fingerprint</source>
        <translation>删除指纹</translation>
    </message>
    <message>
        <location filename="../Items/users/UserDialog.cpp" line="295"/>
        <location filename="../Items/users/UserDialog.cpp" line="300"/>
        <source>Input error</source>
        <translation>输入错误</translation>
    </message>
    <message>
        <location filename="../Items/users/UserDialog.cpp" line="295"/>
        <source>confirm password is not equal with password!</source>
        <translation>确认密码与密码不一致!</translation>
    </message>
    <message>
        <location filename="../Items/users/UserDialog.cpp" line="301"/>
        <source>the length of password must be greater than or equal to  %1!</source>
        <translation>密码长度必须大于或等于 %1!</translation>
    </message>
    <message>
        <location filename="../Items/users/UserDialog.cpp" line="333"/>
        <source>You Can Also Add %1 Fingerprint.</source>
        <translation>还可以添加%1个指纹。</translation>
    </message>
    <message>
        <location filename="../Items/users/UserDialog.cpp" line="351"/>
        <location filename="../Items/users/UserDialog.cpp" line="379"/>
        <source>Please repeatedly press finger 4-6 times.</source>
        <translation>请重复按压手指4-6次。</translation>
    </message>
    <message>
        <location filename="../Items/users/UserDialog.cpp" line="359"/>
        <source>PanelRuntime</source>
        <translation>PanelRuntime</translation>
    </message>
    <message>
        <location filename="../Items/users/UserDialog.cpp" line="360"/>
        <source>Delete all fingerprint information for this user?</source>
        <translation>是否删除该用户的所有指纹信息?</translation>
    </message>
    <message>
        <location filename="../Items/users/UserDialog.cpp" line="376"/>
        <source>Register Mode.</source>
        <translation>注册模式。</translation>
    </message>
    <message>
        <location filename="../Items/users/UserDialog.cpp" line="383"/>
        <source>Entry Success.</source>
        <translation>录入成功。</translation>
    </message>
    <message>
        <location filename="../Items/users/UserDialog.cpp" line="388"/>
        <source>Entry Fail.</source>
        <translation>录入失败。</translation>
    </message>
    <message>
        <location filename="../Items/users/UserDialog.cpp" line="392"/>
        <source>Entry TimeOut.</source>
        <translation>录入超时。</translation>
    </message>
    <message>
        <location filename="../Items/users/UserDialog.cpp" line="397"/>
        <source>Delete Success.</source>
        <translation>删除成功。</translation>
    </message>
    <message>
        <location filename="../Items/users/UserDialog.cpp" line="401"/>
        <source>Delete Fail.</source>
        <translation>删除失败。</translation>
    </message>
    <message>
        <location filename="../Items/users/UserDialog.cpp" line="404"/>
        <source>No DataTo Delete</source>
        <translation>没有可删除的数据</translation>
    </message>
    <message>
        <location filename="../Items/users/UserDialog.cpp" line="407"/>
        <source>Connect Error</source>
        <translation>连接错误</translation>
    </message>
</context>
<context>
    <name>UserModel</name>
    <message>
        <location filename="../users/UserModel.cpp" line="197"/>
        <source>User</source>
        <translation>用户</translation>
    </message>
    <message>
        <location filename="../users/UserModel.cpp" line="197"/>
        <source>User insufficient authority!</source>
        <translation>用户权限不足!</translation>
    </message>
    <message>
        <location filename="../users/UserModel.cpp" line="414"/>
        <source>User &apos;%1&apos; must replace the default password before logging in</source>
        <translation>用户&apos;%1&apos;必须先更改默认密码才能登录</translation>
    </message>
    <message>
        <location filename="../users/UserModel.cpp" line="439"/>
        <source>User &apos;%1&apos; in &apos;%2&apos; has logged in</source>
        <translation>&apos;%2&apos;中的用户&apos;%1&apos;已登录</translation>
    </message>
    <message>
        <location filename="../users/UserModel.cpp" line="480"/>
        <source>User &apos;%1&apos; in &apos;%2&apos; has logged off</source>
        <translation>&apos;%2&apos;中的用户&apos;%1&apos;已注销</translation>
    </message>
    <message>
        <location filename="../users/UserModel.cpp" line="671"/>
        <source>Add user &apos;%1&apos; to &apos;%2&apos;</source>
        <translation>将用户&apos;%1&apos;添加到&apos;%2&apos;</translation>
    </message>
    <message>
        <location filename="../users/UserModel.cpp" line="700"/>
        <source>Remove user &apos;%1&apos; from &apos;%2&apos;</source>
        <translation>从&apos;%2&apos;中删除用户&apos;%1&apos;</translation>
    </message>
    <message>
        <location filename="../users/UserModel.cpp" line="769"/>
        <source>Change user &apos;%1&apos; password in &apos;%2&apos;</source>
        <translation>更改&apos;%2&apos;中用户&apos;%1&apos;的密码</translation>
    </message>
</context>
<context>
    <name>UserView</name>
    <message>
        <location filename="../Items/users/UserDialog.cpp" line="263"/>
        <source>Invalid number entered, Please try again!</source>
        <translation>输入的数字无效,请重新输入!</translation>
    </message>
    <message>
        <location filename="../Items/users/UserDialog.cpp" line="274"/>
        <source>Only numbers greater than the current user grade can be entered, Please try again!</source>
        <translation>只能输入大于当前用户等级的数字,请重新输入!</translation>
    </message>
    <message>
        <location filename="../Items/users/UserView.cpp" line="227"/>
        <source>Name</source>
        <translation>名称</translation>
    </message>
    <message>
        <location filename="../Items/users/UserView.cpp" line="228"/>
        <source>Password</source>
        <translation>密码</translation>
    </message>
    <message>
        <location filename="../Items/users/UserView.cpp" line="229"/>
        <source>Group</source>
        <translation>用户组</translation>
    </message>
    <message>
        <location filename="../Items/users/UserView.cpp" line="230"/>
        <source>Logoff Time(min)</source>
        <translation>注销时间(分钟)</translation>
    </message>
    <message>
        <location filename="../Items/users/UserView.cpp" line="231"/>
        <source>User Grade</source>
        <translation>用户等级</translation>
    </message>
</context>
<context>
    <name>VelScriptEngine</name>
    <message>
        <location filename="../script/VelScriptEngine.cpp" line="99"/>
        <source>script %1 error:Ln%2 </source>
        <translation>脚本%1错误:第%2行 </translation>
    </message>
</context>
<context>
    <name>gcode::Bx300DownLoad</name>
    <message>
        <location filename="../Items/gcode/Bx300DownLoad.cpp" line="64"/>
        <source>DownLoad file does not exis</source>
        <translation>下载文件不存在</translation>
    </message>
    <message>
        <location filename="../Items/gcode/Bx300DownLoad.cpp" line="68"/>
        <source>The downLoad file name cannot be sent</source>
        <translation>无法发送下载文件名</translation>
    </message>
    <message>
        <location filename="../Items/gcode/Bx300DownLoad.cpp" line="77"/>
        <source>The downLoad file is too big</source>
        <translation>下载文件过大</translation>
    </message>
    <message>
        <location filename="../Items/gcode/Bx300DownLoad.cpp" line="98"/>
        <source>Unable to connect to Plc</source>
        <translation>无法连接PLC</translation>
    </message>
    <message>
        <location filename="../Items/gcode/Bx300DownLoad.cpp" line="100"/>
        <source>DownLoad failed</source>
        <translation>下载失败</translation>
    </message>
</context>
<context>
    <name>gcode::IpAddrDialog</name>
    <message>
        <location filename="../Items/gcode/IpAddrDialog.cpp" line="47"/>
        <location filename="../Items/gcode/IpAddrDialog.cpp" line="48"/>
        <source>download</source>
        <translation>下载</translation>
    </message>
    <message>
        <location filename="../Items/gcode/IpAddrDialog.cpp" line="49"/>
        <source>IP Address:</source>
        <translation>IP地址:</translation>
    </message>
    <message>
        <location filename="../Items/gcode/IpAddrDialog.cpp" line="50"/>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <location filename="../Items/gcode/IpAddrDialog.cpp" line="51"/>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <location filename="../app/ProjectFolder.cpp" line="13"/>
        <source>the path %1 does not exit!</source>
        <translation>路径%1不存在!</translation>
    </message>
</context>
</TS>
