<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_TW">
<context>
    <name></name>
    <message>
        <location filename="../Items/users/UserDialog.cpp" line="146"/>
        <source>OK</source>
        <translation>確定</translation>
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
        <translation>&quot;%1&quot;超出變數的限值(最小值:%2 最大值:%3):未寫入任何值。</translation>
    </message>
</context>
<context>
    <name>AlarmLogModel</name>
    <message>
        <location filename="../alarms/AlarmLogModel.cpp" line="159"/>
        <source>Text</source>
        <translation>文字</translation>
    </message>
    <message>
        <location filename="../alarms/AlarmLogModel.cpp" line="159"/>
        <source>Name</source>
        <translation>名稱</translation>
    </message>
    <message>
        <location filename="../alarms/AlarmLogModel.cpp" line="159"/>
        <source>Number</source>
        <translation>編號</translation>
    </message>
    <message>
        <location filename="../alarms/AlarmLogModel.cpp" line="160"/>
        <source>Time</source>
        <translation>時間</translation>
    </message>
    <message>
        <location filename="../alarms/AlarmLogModel.cpp" line="160"/>
        <source>Date</source>
        <translation>日期</translation>
    </message>
    <message>
        <location filename="../alarms/AlarmLogModel.cpp" line="160"/>
        <source>State</source>
        <translation>狀態</translation>
    </message>
    <message>
        <location filename="../alarms/AlarmLogModel.cpp" line="161"/>
        <source>GR</source>
        <translation>組</translation>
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
        <translation>文字</translation>
    </message>
    <message>
        <location filename="../alarms/AlarmModel.cpp" line="56"/>
        <source>Name</source>
        <translation>名稱</translation>
    </message>
    <message>
        <location filename="../alarms/AlarmModel.cpp" line="56"/>
        <source>Number</source>
        <translation>編號</translation>
    </message>
    <message>
        <location filename="../alarms/AlarmModel.cpp" line="56"/>
        <source>Time</source>
        <translation>時間</translation>
    </message>
    <message>
        <location filename="../alarms/AlarmModel.cpp" line="56"/>
        <source>Date</source>
        <translation>日期</translation>
    </message>
    <message>
        <location filename="../alarms/AlarmModel.cpp" line="57"/>
        <source>State</source>
        <translation>狀態</translation>
    </message>
    <message>
        <location filename="../alarms/AlarmModel.cpp" line="57"/>
        <source>GR</source>
        <translation>組</translation>
    </message>
    <message>
        <location filename="../alarms/AlarmModel.cpp" line="57"/>
        <source>PLC</source>
        <translation>PLC</translation>
    </message>
    <message>
        <location filename="../alarms/AlarmModel.cpp" line="57"/>
        <source>Fault time</source>
        <translation>故障時間</translation>
    </message>
    <message>
        <location filename="../alarms/AlarmModel.cpp" line="58"/>
        <source>Total times</source>
        <translation>總次數</translation>
    </message>
</context>
<context>
    <name>AlarmQueryView</name>
    <message>
        <location filename="../Items/views/AlarmQueryView.cpp" line="26"/>
        <source>Id</source>
        <translation>序號</translation>
    </message>
    <message>
        <location filename="../Items/views/AlarmQueryView.cpp" line="26"/>
        <source>Display Code</source>
        <translation>顯示程式碼</translation>
    </message>
    <message>
        <location filename="../Items/views/AlarmQueryView.cpp" line="27"/>
        <source>Error Name</source>
        <translation>錯誤名稱</translation>
    </message>
    <message>
        <location filename="../Items/views/AlarmQueryView.cpp" line="27"/>
        <source>Type</source>
        <translation>型別</translation>
    </message>
    <message>
        <location filename="../Items/views/AlarmQueryView.cpp" line="28"/>
        <source>Reset</source>
        <translation>復位</translation>
    </message>
    <message>
        <location filename="../Items/views/AlarmQueryView.cpp" line="28"/>
        <source>Range</source>
        <translation>範圍</translation>
    </message>
    <message>
        <location filename="../Items/views/AlarmQueryView.cpp" line="29"/>
        <source>Error Code</source>
        <translation>錯誤程式碼</translation>
    </message>
    <message>
        <location filename="../Items/views/AlarmQueryView.cpp" line="29"/>
        <source>Auxilibary Code</source>
        <translation>輔助程式碼</translation>
    </message>
    <message>
        <location filename="../Items/views/AlarmQueryView.cpp" line="30"/>
        <source>Solutions</source>
        <translation>解決方法</translation>
    </message>
</context>
<context>
    <name>AlarmView</name>
    <message>
        <location filename="../Items/alarms/AlarmView.cpp" line="788"/>
        <source>This alarm has no help text.</source>
        <translation>該報警沒有幫助文字。</translation>
    </message>
    <message>
        <location filename="../Items/alarms/AlarmView.cpp" line="788"/>
        <source>No alarm is selected.</source>
        <translation>未選中報警。</translation>
    </message>
</context>
<context>
    <name>Button</name>
    <message>
        <location filename="../Items/buttons/Button.cpp" line="35"/>
        <source>Text</source>
        <translation>文字</translation>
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
        <translation>時</translation>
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
        <translation>確認</translation>
    </message>
</context>
<context>
    <name>CopyDialog</name>
    <message>
        <location filename="../Items/gcode/CopyDialog.cpp" line="120"/>
        <location filename="../Items/gcode/CopyDialog.cpp" line="185"/>
        <source>Copy</source>
        <translation>複製</translation>
    </message>
    <message>
        <location filename="../Items/gcode/CopyDialog.cpp" line="121"/>
        <source>OK</source>
        <translation>確定</translation>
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
是否替換?</translation>
    </message>
</context>
<context>
    <name>CustomDialog</name>
    <message>
        <location filename="../Items/recipes/CustomDialog.cpp" line="55"/>
        <source>OK</source>
        <translation>確定</translation>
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
        <translation>查詢</translation>
    </message>
    <message>
        <location filename="../Items/views/DataView.cpp" line="46"/>
        <source>Update</source>
        <translation>重新整理</translation>
    </message>
    <message>
        <location filename="../Items/views/DataView.cpp" line="47"/>
        <source>Prev</source>
        <translation>上一頁</translation>
    </message>
    <message>
        <location filename="../Items/views/DataView.cpp" line="48"/>
        <source>Next</source>
        <translation>下一頁</translation>
    </message>
    <message>
        <location filename="../Items/views/DataView.cpp" line="49"/>
        <source>Print</source>
        <translation>列印</translation>
    </message>
    <message>
        <location filename="../Items/views/DataView.cpp" line="52"/>
        <source>TagName</source>
        <translation>變數名</translation>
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
        <translation>日期時間</translation>
    </message>
    <message>
        <location filename="../Items/views/DataView.cpp" line="262"/>
        <location filename="../Items/views/DataView.cpp" line="280"/>
        <source>Invalid start datetime!</source>
        <translation>開始日期時間無效!</translation>
    </message>
    <message>
        <location filename="../Items/views/DataView.cpp" line="266"/>
        <source>Invalid end datetime!</source>
        <translation>結束日期時間無效!</translation>
    </message>
    <message>
        <location filename="../Items/views/DataView.cpp" line="299"/>
        <location filename="../Items/views/DataView.cpp" line="407"/>
        <source>No more data to be viewed.</source>
        <translation>沒有更多資料可檢視。</translation>
    </message>
    <message>
        <location filename="../Items/views/DataView.cpp" line="368"/>
        <source>Operation failed!</source>
        <translation>操作失敗!</translation>
    </message>
    <message>
        <location filename="../Items/views/DataView.cpp" line="385"/>
        <source>Reading Database,Please wait...</source>
        <translation>正在讀取資料庫,請稍候...</translation>
    </message>
    <message>
        <location filename="../Items/views/DataView.cpp" line="424"/>
        <source>Operation succeed!Current Page is %1!</source>
        <translation>操作成功!當前頁為%1!</translation>
    </message>
    <message>
        <location filename="../Items/views/DataView.cpp" line="561"/>
        <source>Select dataLog</source>
        <translation>選擇資料記錄</translation>
    </message>
    <message>
        <location filename="../Items/views/DataView.cpp" line="562"/>
        <source>Start Time:</source>
        <translation>開始時間:</translation>
    </message>
    <message>
        <location filename="../Items/views/DataView.cpp" line="563"/>
        <source>End Time:</source>
        <translation>結束時間:</translation>
    </message>
</context>
<context>
    <name>DeviceResultHandler</name>
    <message>
        <location filename="../../service/readwrite/DeviceResultHandler.cpp" line="83"/>
        <source>%1, station %2, Variable table does not mathch,please re-import.</source>
        <translation>%1,站號%2,變量表不匹配,請重新匯入。</translation>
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
        <translation>儲存檔案</translation>
    </message>
    <message>
        <location filename="../Items/flow/DiagramViewFiles.cpp" line="165"/>
        <source>%1 was saved.</source>
        <translation>%1已儲存。</translation>
    </message>
    <message>
        <location filename="../Items/flow/DiagramViewFiles.cpp" line="177"/>
        <source>Its name must end in &quot;.xml&quot; or &quot;.nc&quot;.</source>
        <translation>檔名必須以&quot;.xml&quot;或&quot;.nc&quot;結尾。</translation>
    </message>
    <message>
        <location filename="../Items/flow/DiagramViewFiles.cpp" line="184"/>
        <source>%1 was not saved.</source>
        <translation>%1未儲存。</translation>
    </message>
    <message>
        <location filename="../Items/flow/DiagramViewFiles.cpp" line="191"/>
        <source>Open File</source>
        <translation>開啟檔案</translation>
    </message>
</context>
<context>
    <name>EntryDelegate</name>
    <message>
        <location filename="../Items/recipes/EntryDelegate.cpp" line="118"/>
        <source>Enter the date and time as yyyy-MM-dd hh:mm:ss.</source>
        <translation>請按yyyy-MM-dd hh:mm:ss格式輸入日期和時間。</translation>
    </message>
</context>
<context>
    <name>FileBrowserView</name>
    <message>
        <location filename="../Items/views/FileBrowserView.cpp" line="24"/>
        <source>Name</source>
        <translation>名稱</translation>
    </message>
    <message>
        <location filename="../Items/views/FileBrowserView.cpp" line="24"/>
        <source>Size</source>
        <translation>大小</translation>
    </message>
    <message>
        <location filename="../Items/views/FileBrowserView.cpp" line="25"/>
        <source>Type</source>
        <translation>型別</translation>
    </message>
    <message>
        <location filename="../Items/views/FileBrowserView.cpp" line="26"/>
        <source>Date Modified</source>
        <translation>修改日期</translation>
    </message>
    <message>
        <location filename="../Items/views/FileBrowserView.cpp" line="221"/>
        <source>Update</source>
        <translation>重新整理</translation>
    </message>
    <message>
        <location filename="../Items/views/FileBrowserView.cpp" line="222"/>
        <source>Mount device:</source>
        <translation>掛載裝置:</translation>
    </message>
    <message>
        <location filename="../Items/views/FileBrowserView.cpp" line="223"/>
        <source>FileName</source>
        <translation>檔名</translation>
    </message>
</context>
<context>
    <name>FilterDialog</name>
    <message>
        <location filename="../alarms/FilterDialog.cpp" line="70"/>
        <location filename="../alarms/FilterDialog.cpp" line="71"/>
        <source>AlarmLog Filter</source>
        <translation>報警記錄篩選</translation>
    </message>
    <message>
        <location filename="../alarms/FilterDialog.cpp" line="72"/>
        <source>Start Time</source>
        <translation>開始時間</translation>
    </message>
    <message>
        <location filename="../alarms/FilterDialog.cpp" line="73"/>
        <source>End Time</source>
        <translation>結束時間</translation>
    </message>
    <message>
        <location filename="../alarms/FilterDialog.cpp" line="74"/>
        <source>Open Filter</source>
        <translation>開啟篩選</translation>
    </message>
    <message>
        <location filename="../alarms/FilterDialog.cpp" line="75"/>
        <source>Close Filter</source>
        <translation>關閉篩選</translation>
    </message>
    <message>
        <location filename="../alarms/FilterDialog.cpp" line="93"/>
        <source>The start time cannot be later than the end time</source>
        <translation>開始時間不能晚於結束時間</translation>
    </message>
    <message>
        <location filename="../alarms/FilterDialog.cpp" line="95"/>
        <source>The end time cannot be later than the current time</source>
        <translation>結束時間不能晚於當前時間</translation>
    </message>
    <message>
        <location filename="../alarms/FilterDialog.cpp" line="97"/>
        <source>The time interval cannot exceed 60 days</source>
        <translation>時間間隔不能超過60天</translation>
    </message>
    <message>
        <location filename="../alarms/FilterDialog.cpp" line="100"/>
        <source>Input error</source>
        <translation>輸入錯誤</translation>
    </message>
</context>
<context>
    <name>FindDialog</name>
    <message>
        <location filename="../Items/find/FindDialog.cpp" line="63"/>
        <location filename="../Items/find/FindDialog.cpp" line="69"/>
        <source>Find</source>
        <translation>查詢</translation>
    </message>
    <message>
        <location filename="../Items/find/FindDialog.cpp" line="64"/>
        <source>Find what</source>
        <translation>查詢內容</translation>
    </message>
    <message>
        <location filename="../Items/find/FindDialog.cpp" line="65"/>
        <source>Options</source>
        <translation>選項</translation>
    </message>
    <message>
        <location filename="../Items/find/FindDialog.cpp" line="66"/>
        <source>Backward</source>
        <translation>向上查詢</translation>
    </message>
    <message>
        <location filename="../Items/find/FindDialog.cpp" line="67"/>
        <source>CaseSensitive</source>
        <translation>區分大小寫</translation>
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
        <translation>替換</translation>
    </message>
    <message>
        <location filename="../Items/find/FindReplaceDialog.cpp" line="83"/>
        <source>Find what</source>
        <translation>查詢內容</translation>
    </message>
    <message>
        <location filename="../Items/find/FindReplaceDialog.cpp" line="84"/>
        <source>Replace with</source>
        <translation>替換為</translation>
    </message>
    <message>
        <location filename="../Items/find/FindReplaceDialog.cpp" line="85"/>
        <source>Options</source>
        <translation>選項</translation>
    </message>
    <message>
        <location filename="../Items/find/FindReplaceDialog.cpp" line="86"/>
        <source>Backward</source>
        <translation>向上查詢</translation>
    </message>
    <message>
        <location filename="../Items/find/FindReplaceDialog.cpp" line="87"/>
        <source>CaseSensitive</source>
        <translation>區分大小寫</translation>
    </message>
    <message>
        <location filename="../Items/find/FindReplaceDialog.cpp" line="88"/>
        <source>Whole Words</source>
        <translation>全字匹配</translation>
    </message>
    <message>
        <location filename="../Items/find/FindReplaceDialog.cpp" line="89"/>
        <source>Find</source>
        <translation>查詢</translation>
    </message>
    <message>
        <location filename="../Items/find/FindReplaceDialog.cpp" line="91"/>
        <source>Replace All</source>
        <translation>全部替換</translation>
    </message>
</context>
<context>
    <name>FingerprintDriverThread</name>
    <message>
        <location filename="../print/fingerprint/FingerprintDriverThread.cpp" line="288"/>
        <source>Fingerprint driver</source>
        <translation>指紋驅動</translation>
    </message>
</context>
<context>
    <name>GCodeEditor</name>
    <message>
        <location filename="../Items/gcode/GCodeEditor.cpp" line="424"/>
        <source>The new line number is not less than the following line number, it will be automatically modified!</source>
        <translation>新行號不小於後續行號,將自動修改!</translation>
    </message>
</context>
<context>
    <name>GcodeView</name>
    <message>
        <location filename="../Items/gcode/GcodeView.cpp" line="435"/>
        <location filename="../Items/gcode/GcodeView.cpp" line="617"/>
        <source>Open File</source>
        <translation>開啟檔案</translation>
    </message>
    <message>
        <location filename="../Items/gcode/GcodeView.cpp" line="436"/>
        <source>%1 is too large to open: %2 bytes, at most %3.</source>
        <translation>%1過大,無法開啟:%2位元組,最多%3。</translation>
    </message>
    <message>
        <location filename="../Items/gcode/GcodeView.cpp" line="470"/>
        <source>Reload</source>
        <translation>重新載入</translation>
    </message>
    <message>
        <location filename="../Items/gcode/GcodeView.cpp" line="471"/>
        <source>%1 was changed by another program.
Reload it and drop the edits made here?</source>
        <translation>%1已被其他程式修改。
是否重新載入並放棄此處所做的編輯?</translation>
    </message>
    <message>
        <location filename="../Items/gcode/GcodeView.cpp" line="505"/>
        <source>Save successful!</source>
        <translation>儲存成功!</translation>
    </message>
    <message>
        <location filename="../Items/gcode/GcodeView.cpp" line="505"/>
        <source>Save failed!</source>
        <translation>儲存失敗!</translation>
    </message>
    <message>
        <location filename="../Items/gcode/GcodeView.cpp" line="537"/>
        <source>Save File</source>
        <translation>儲存檔案</translation>
    </message>
    <message>
        <location filename="../Items/gcode/GcodeView.cpp" line="551"/>
        <source>the program</source>
        <translation>該程式</translation>
    </message>
    <message>
        <location filename="../Items/gcode/GcodeView.cpp" line="610"/>
        <source>Stay</source>
        <translation>留在此頁</translation>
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
        <translation>下載</translation>
    </message>
    <message>
        <location filename="../Items/gcode/GcodeView.cpp" line="770"/>
        <source>DownLoad successful</source>
        <translation>下載成功</translation>
    </message>
</context>
<context>
    <name>HMIService</name>
    <message>
        <location filename="../../service/ServiceErrorTexts.cpp" line="15"/>
        <source>Failed to initialize client communication</source>
        <translation>客戶端通訊初始化失敗</translation>
    </message>
    <message>
        <location filename="../../service/ServiceErrorTexts.cpp" line="16"/>
        <source>Uninitialized communication</source>
        <translation>通訊未初始化</translation>
    </message>
    <message>
        <location filename="../../service/ServiceErrorTexts.cpp" line="17"/>
        <source>The number of connections exceeds the limit</source>
        <translation>連線數超出限制</translation>
    </message>
    <message>
        <location filename="../../service/ServiceErrorTexts.cpp" line="18"/>
        <source>The communication connection fails,the network may be blocked</source>
        <translation>通訊連線失敗,網路可能阻塞</translation>
    </message>
    <message>
        <location filename="../../service/ServiceErrorTexts.cpp" line="19"/>
        <source>The communication connection has been disconnected and needs to be reconnected</source>
        <translation>通訊連線已斷開,需要重新連線</translation>
    </message>
    <message>
        <location filename="../../service/ServiceErrorTexts.cpp" line="22"/>
        <source>The gateway is not connected or has been disconnected and needs to be reconnected</source>
        <translation>閘道器未連線或已斷開,需要重新連線</translation>
    </message>
    <message>
        <location filename="../../service/ServiceErrorTexts.cpp" line="24"/>
        <source>Waiting for timeout,the connection may have been disconnected</source>
        <translation>等待超時,連線可能已斷開</translation>
    </message>
    <message>
        <location filename="../../service/ServiceErrorTexts.cpp" line="25"/>
        <source>The connected PLC manufacturer does not match</source>
        <translation>所連線的PLC廠商不匹配</translation>
    </message>
    <message>
        <location filename="../../service/ServiceErrorTexts.cpp" line="26"/>
        <source>The registered variable does not match the symbol in the PLC</source>
        <translation>註冊的變數與PLC中的符號不匹配</translation>
    </message>
    <message>
        <location filename="../../service/ServiceErrorTexts.cpp" line="27"/>
        <source>Invalid communication client</source>
        <translation>無效的通訊客戶端</translation>
    </message>
    <message>
        <location filename="../../service/ServiceErrorTexts.cpp" line="28"/>
        <source>Invalid variable definition</source>
        <translation>無效的變數定義</translation>
    </message>
    <message>
        <location filename="../../service/ServiceErrorTexts.cpp" line="29"/>
        <source>Cannot write reference type variable</source>
        <translation>無法寫入引用型別變數</translation>
    </message>
    <message>
        <location filename="../../service/ServiceErrorTexts.cpp" line="30"/>
        <source>There is no access to the variable</source>
        <translation>無權訪問該變數</translation>
    </message>
    <message>
        <location filename="../../service/ServiceErrorTexts.cpp" line="31"/>
        <source>Too many symbolic variables defined</source>
        <translation>定義的符號變數過多</translation>
    </message>
    <message>
        <location filename="../../service/ServiceErrorTexts.cpp" line="33"/>
        <source>The definition of symbol variables has changed and needs to be redefined</source>
        <translation>符號變數定義已更改,需要重新定義</translation>
    </message>
    <message>
        <location filename="../../service/ServiceErrorTexts.cpp" line="34"/>
        <source>Connection with instance failed. Target is offline.</source>
        <translation>與例項的連線失敗。目標離線。</translation>
    </message>
    <message>
        <location filename="../../service/ServiceErrorTexts.cpp" line="36"/>
        <source>Connection with instance %d failed. Target is online but did not respond to the connection request</source>
        <translation>與例項%d的連線失敗。目標線上,但未響應連線請求</translation>
    </message>
    <message>
        <location filename="../../service/ServiceErrorTexts.cpp" line="39"/>
        <source>Connection with instance timed out</source>
        <translation>與例項的連線超時</translation>
    </message>
    <message>
        <location filename="../../service/ServiceErrorTexts.cpp" line="40"/>
        <source>Connection with instance closed</source>
        <translation>與例項的連線已關閉</translation>
    </message>
    <message>
        <location filename="../../service/ServiceErrorTexts.cpp" line="41"/>
        <source>The controller link has no log-on: a verified connection is refused</source>
        <translation>控制器鏈路未登入:已拒絕經驗證的連線</translation>
    </message>
    <message>
        <location filename="../../service/ServiceErrorTexts.cpp" line="42"/>
        <source>Invalid argument of the tag access</source>
        <translation>變數訪問引數無效</translation>
    </message>
</context>
<context>
    <name>HtmlBrowser</name>
    <message>
        <location filename="../Items/views/HtmlBrowser.cpp" line="113"/>
        <source>No document yet</source>
        <translation>尚無文件</translation>
    </message>
    <message>
        <location filename="../Items/views/HtmlBrowser.cpp" line="114"/>
        <source>The document is shown once its name has been read from the controller.</source>
        <translation>從控制器讀取到文件名稱後即顯示該文件。</translation>
    </message>
    <message>
        <location filename="../Items/views/HtmlBrowser.cpp" line="117"/>
        <source>Document not found</source>
        <translation>未找到文件</translation>
    </message>
    <message>
        <location filename="../Items/views/HtmlBrowser.cpp" line="118"/>
        <source>%1 does not exist or cannot be read.</source>
        <translation>%1不存在或無法讀取。</translation>
    </message>
    <message>
        <location filename="../Items/views/HtmlBrowser.cpp" line="121"/>
        <source>Document too large</source>
        <translation>文件過大</translation>
    </message>
    <message>
        <location filename="../Items/views/HtmlBrowser.cpp" line="122"/>
        <source>%1 is larger than %2 MB and is not shown.</source>
        <translation>%1大於%2 MB,不予顯示。</translation>
    </message>
    <message>
        <location filename="../Items/views/HtmlBrowser.cpp" line="125"/>
        <source>Not a document</source>
        <translation>不是文件</translation>
    </message>
    <message>
        <location filename="../Items/views/HtmlBrowser.cpp" line="126"/>
        <source>%1 is not a document and is not shown. Pages, texts and pictures are shown from the documents folder and from the disks only.</source>
        <translation>%1不是文件,不予顯示。僅顯示文件資料夾和磁碟中的網頁、文字和圖片。</translation>
    </message>
</context>
<context>
    <name>HtmlView</name>
    <message>
        <location filename="../Items/views/HtmlView.cpp" line="94"/>
        <source>Open File</source>
        <translation>開啟檔案</translation>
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
        <translation>Enter:寫入
再點一次:放棄</translation>
    </message>
    <message>
        <location filename="../../softkeypad/InputContext.cpp" line="805"/>
        <source>At most %1 characters</source>
        <translation>最多%1個字元</translation>
    </message>
</context>
<context>
    <name>InputDialog</name>
    <message>
        <location filename="../recipes/dialogs/InputDialog.cpp" line="18"/>
        <source>Data record name:</source>
        <translation>資料記錄名稱:</translation>
    </message>
    <message>
        <location filename="../recipes/dialogs/InputDialog.cpp" line="40"/>
        <source>Please enter a name: it must not be empty.</source>
        <translation>請輸入名稱:名稱不能為空。</translation>
    </message>
</context>
<context>
    <name>IpLineEdit</name>
    <message>
        <location filename="../../platform/PanelWidgets/IpLineEdit.cpp" line="23"/>
        <source>Four parts of 0 to 255 joined by &quot;.&quot;</source>
        <translation>由&quot;.&quot;連線的四段0到255的數字</translation>
    </message>
</context>
<context>
    <name>LogonDialog</name>
    <message>
        <location filename="../users/LogonDialog.cpp" line="45"/>
        <location filename="../users/LogonDialog.cpp" line="46"/>
        <source>User logon</source>
        <translation>使用者登入</translation>
    </message>
    <message>
        <location filename="../users/LogonDialog.cpp" line="47"/>
        <source>User</source>
        <translation>使用者</translation>
    </message>
    <message>
        <location filename="../users/LogonDialog.cpp" line="48"/>
        <source>Password</source>
        <translation>密碼</translation>
    </message>
    <message>
        <location filename="../users/LogonDialog.cpp" line="49"/>
        <source>OK</source>
        <translation>確定</translation>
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
        <translation>密碼無效!</translation>
    </message>
    <message>
        <location filename="../users/LogonDialog.cpp" line="130"/>
        <source>User insufficient authority!</source>
        <translation>使用者許可權不足!</translation>
    </message>
</context>
<context>
    <name>MQTTPublishNotice</name>
    <message>
        <location filename="../MQTT/MQTTPublishNotice.cpp" line="25"/>
        <source>Not published: the MQTT link is stopped.</source>
        <translation>未釋出:MQTT鏈路已停止。</translation>
    </message>
    <message>
        <location filename="../MQTT/MQTTPublishNotice.cpp" line="27"/>
        <source>Not published: the MQTT link is not connected.</source>
        <translation>未釋出:MQTT鏈路未連線。</translation>
    </message>
    <message>
        <location filename="../MQTT/MQTTPublishNotice.cpp" line="29"/>
        <source>The MQTT link is not connected: the message waits and is sent when the link is back.</source>
        <translation>MQTT連線未建立:訊息將等待,連線恢復後傳送。</translation>
    </message>
    <message>
        <location filename="../MQTT/MQTTPublishNotice.cpp" line="41"/>
        <source>Publish</source>
        <translation>釋出</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <location filename="../app/DamagedProject.cpp" line="11"/>
        <source>Project is damaged!</source>
        <translation>工程已損壞!</translation>
    </message>
    <message>
        <location filename="../mainwindow/MainWindowConnections.cpp" line="232"/>
        <source>Restart takes effect.Do you want to restart now?</source>
        <translation>重啟後生效。是否立即重啟?</translation>
    </message>
    <message>
        <location filename="../mainwindow/MainWindowLogs.cpp" line="148"/>
        <source>script CopyDataLog time error</source>
        <translation>指令碼CopyDataLog時間錯誤</translation>
    </message>
    <message>
        <location filename="../mainwindow/MainWindowPanel.cpp" line="152"/>
        <source>Do you want to reboot the iot module?</source>
        <translation>是否重啟物聯網模組?</translation>
    </message>
    <message>
        <location filename="../mainwindow/MainWindowPanel.cpp" line="153"/>
        <source>Do you want to quit the project?</source>
        <translation>是否退出工程?</translation>
    </message>
    <message>
        <location filename="../mainwindow/MainWindowPrint.cpp" line="29"/>
        <source>Printer is not connected!</source>
        <translation>印表機未連線!</translation>
    </message>
    <message>
        <location filename="../mainwindow/MainWindowPrint.cpp" line="30"/>
        <source>Printer model does not support!</source>
        <translation>不支援該印表機型號!</translation>
    </message>
    <message>
        <location filename="../mainwindow/MainWindowPrint.cpp" line="31"/>
        <source>Firmware does not exist or is not readable!</source>
        <translation>韌體不存在或不可讀!</translation>
    </message>
    <message>
        <location filename="../mainwindow/MainWindowPrint.cpp" line="32"/>
        <source>Print job error!</source>
        <translation>列印作業錯誤!</translation>
    </message>
    <message>
        <location filename="../mainwindow/MainWindowPrint.cpp" line="33"/>
        <source>There is no data to be printed!</source>
        <translation>沒有可列印的資料!</translation>
    </message>
    <message>
        <location filename="../mainwindow/MainWindowPrint.cpp" line="34"/>
        <source>Print successfully!</source>
        <translation>列印成功!</translation>
    </message>
    <message>
        <location filename="../mainwindow/MainWindowPrint.cpp" line="35"/>
        <source>Print failed!</source>
        <translation>列印失敗!</translation>
    </message>
    <message>
        <location filename="../mainwindow/MainWindowPrint.cpp" line="36"/>
        <source>Print suspend!</source>
        <translation>列印暫停!</translation>
    </message>
    <message>
        <location filename="../mainwindow/MainWindowPrint.cpp" line="37"/>
        <source>Is the print ...</source>
        <translation>正在列印...</translation>
    </message>
    <message>
        <location filename="../mainwindow/MainWindowPrint.cpp" line="98"/>
        <source>Unknown Error!</source>
        <translation>未知錯誤!</translation>
    </message>
    <message>
        <location filename="../mainwindow/MainWindowPrint.cpp" line="101"/>
        <location filename="../mainwindow/MainWindowPrint.cpp" line="142"/>
        <source>Print</source>
        <translation>列印</translation>
    </message>
    <message>
        <location filename="../mainwindow/MainWindowPrint.cpp" line="110"/>
        <source>Print failed: serial printing is off in the project&apos;s print settings.</source>
        <translation>列印失敗:工程的列印設定中已關閉串列埠列印。</translation>
    </message>
    <message>
        <location filename="../mainwindow/MainWindowPrint.cpp" line="113"/>
        <source>Print refused: the serial printer is still busy with the last job.</source>
        <translation>列印被拒絕:串列埠印表機仍在處理上一個作業。</translation>
    </message>
    <message>
        <location filename="../mainwindow/MainWindowPrint.cpp" line="116"/>
        <source>Print refused: the region to print is not on the screen.</source>
        <translation>列印被拒絕:要列印的區域不在畫面上。</translation>
    </message>
    <message>
        <location filename="../mainwindow/MainWindowPrint.cpp" line="119"/>
        <source>Print failed: no printer on %1 (%2).</source>
        <translation>列印失敗:%1 上沒有印表機(%2)。</translation>
    </message>
    <message>
        <location filename="../mainwindow/MainWindowPrint.cpp" line="120"/>
        <source>its port cannot be opened</source>
        <translation>其埠無法開啟</translation>
    </message>
    <message>
        <location filename="../mainwindow/MainWindowPrint.cpp" line="123"/>
        <source>Print failed: the printer on %1 does not answer.</source>
        <translation>列印失敗:%1 上的印表機無響應。</translation>
    </message>
    <message>
        <location filename="../mainwindow/MainWindowPrint.cpp" line="126"/>
        <source>Print failed: the printer on %1 is out of paper.</source>
        <translation>列印失敗:%1 上的印表機缺紙。</translation>
    </message>
    <message>
        <location filename="../mainwindow/MainWindowPrint.cpp" line="129"/>
        <source>Print failed: the printer on %1 reports an error.</source>
        <translation>列印失敗:%1 上的印表機報告錯誤。</translation>
    </message>
    <message>
        <location filename="../mainwindow/MainWindowPrint.cpp" line="132"/>
        <source>Print failed: the printer model set for %1 prints no texts.</source>
        <translation>列印失敗:為 %1 設定的印表機型號不能列印文字。</translation>
    </message>
    <message>
        <location filename="../mainwindow/MainWindowPrint.cpp" line="135"/>
        <source>Print failed: the picture could not be prepared for the printer.</source>
        <translation>列印失敗:無法為印表機準備圖片。</translation>
    </message>
    <message>
        <location filename="../mainwindow/MainWindowSupervisor.cpp" line="221"/>
        <location filename="../mainwindow/MainWindowSupervisor.cpp" line="226"/>
        <source>Logon</source>
        <translation>登入</translation>
    </message>
    <message>
        <location filename="../mainwindow/MainWindowSupervisor.cpp" line="222"/>
        <location filename="../mainwindow/MainWindowUsers.cpp" line="75"/>
        <source>Replace the default password at the logon dialog first!</source>
        <translation>請先在登入對話方塊中更換預設密碼!</translation>
    </message>
    <message>
        <location filename="../mainwindow/MainWindowSupervisor.cpp" line="226"/>
        <source>Duplicate login user</source>
        <translation>登入使用者重複</translation>
    </message>
    <message>
        <location filename="../mainwindow/MainWindowUsers.cpp" line="67"/>
        <location filename="../mainwindow/MainWindowUsers.cpp" line="77"/>
        <source>LogOn</source>
        <translation>登入</translation>
    </message>
    <message>
        <location filename="../mainwindow/MainWindowUsers.cpp" line="67"/>
        <source>Username has been logged in!</source>
        <translation>該使用者名稱已登入!</translation>
    </message>
    <message>
        <location filename="../mainwindow/MainWindowUsers.cpp" line="76"/>
        <source>Username and password do not match!</source>
        <translation>使用者名稱與密碼不匹配!</translation>
    </message>
    <message>
        <location filename="../mainwindow/MainWindowUsers.cpp" line="121"/>
        <source>User or password is empty!</source>
        <translation>使用者名稱或密碼為空!</translation>
    </message>
    <message>
        <location filename="../mainwindow/MainWindowUsers.cpp" line="126"/>
        <source>Please enter the right User!</source>
        <translation>請輸入正確的使用者!</translation>
    </message>
    <message>
        <location filename="../mainwindow/MainWindowUsers.cpp" line="128"/>
        <source>Change %1&apos;s password success!</source>
        <translation>修改%1的密碼成功!</translation>
    </message>
    <message>
        <location filename="../mainwindow/MainWindowUsers.cpp" line="128"/>
        <source>Change %1&apos;s password failed!</source>
        <translation>修改%1的密碼失敗!</translation>
    </message>
    <message>
        <location filename="../mainwindow/MainWindowUsers.cpp" line="130"/>
        <source>ChangePassword</source>
        <translation>修改密碼</translation>
    </message>
    <message>
        <location filename="../mainwindow/MainWindowUsers.cpp" line="153"/>
        <source>PanelRuntime</source>
        <translation>PanelRuntime</translation>
    </message>
    <message>
        <location filename="../mainwindow/MainWindowUsers.cpp" line="153"/>
        <source>Do you want to restore factory settings?</source>
        <translation>是否恢復出廠設定?</translation>
    </message>
</context>
<context>
    <name>NewPasswordDialog</name>
    <message>
        <location filename="../users/NewPasswordDialog.cpp" line="29"/>
        <location filename="../users/NewPasswordDialog.cpp" line="30"/>
        <location filename="../users/NewPasswordDialog.cpp" line="31"/>
        <source>New password</source>
        <translation>新密碼</translation>
    </message>
    <message>
        <location filename="../users/NewPasswordDialog.cpp" line="32"/>
        <source>Repeat</source>
        <translation>重複</translation>
    </message>
    <message>
        <location filename="../users/NewPasswordDialog.cpp" line="33"/>
        <source>OK</source>
        <translation>確定</translation>
    </message>
    <message>
        <location filename="../users/NewPasswordDialog.cpp" line="34"/>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <location filename="../users/NewPasswordDialog.cpp" line="46"/>
        <source>The password cannot be empty!</source>
        <translation>密碼不能為空!</translation>
    </message>
    <message>
        <location filename="../users/NewPasswordDialog.cpp" line="48"/>
        <source>The default password cannot be kept!</source>
        <translation>不能保留預設密碼!</translation>
    </message>
    <message>
        <location filename="../users/NewPasswordDialog.cpp" line="52"/>
        <source>The two passwords differ!</source>
        <translation>兩次輸入的密碼不一致!</translation>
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
        <translation>資訊</translation>
    </message>
    <message>
        <location filename="../Items/input/NumberIOField.cpp" line="682"/>
        <source>Are you sure to operate?</source>
        <translation>確定要執行此操作嗎?</translation>
    </message>
    <message>
        <location filename="../Items/input/NumberIOField.cpp" line="725"/>
        <location filename="../Items/recipes/EntryDelegate.cpp" line="116"/>
        <source>The input value exceeds limit!</source>
        <translation>輸入值超出限制!</translation>
    </message>
</context>
<context>
    <name>OperationRecordView</name>
    <message>
        <location filename="../Items/views/OperationRecordView.cpp" line="30"/>
        <source>UserName</source>
        <translation>使用者名稱</translation>
    </message>
    <message>
        <location filename="../Items/views/OperationRecordView.cpp" line="31"/>
        <source>ComponentName</source>
        <translation>元件名稱</translation>
    </message>
    <message>
        <location filename="../Items/views/OperationRecordView.cpp" line="32"/>
        <source>Date</source>
        <translation>日期</translation>
    </message>
    <message>
        <location filename="../Items/views/OperationRecordView.cpp" line="33"/>
        <source>Time</source>
        <translation>時間</translation>
    </message>
    <message>
        <location filename="../Items/views/OperationRecordView.cpp" line="34"/>
        <source>ActionDescription</source>
        <translation>操作描述</translation>
    </message>
    <message>
        <location filename="../Items/views/OperationRecordView.cpp" line="328"/>
        <source>Start Time:</source>
        <translation>開始時間:</translation>
    </message>
    <message>
        <location filename="../Items/views/OperationRecordView.cpp" line="329"/>
        <source>End Time:</source>
        <translation>結束時間:</translation>
    </message>
    <message>
        <location filename="../Items/views/OperationRecordView.cpp" line="330"/>
        <source>Search</source>
        <translation>搜尋</translation>
    </message>
</context>
<context>
    <name>PressGate</name>
    <message>
        <location filename="../app/ContextTexts.cpp" line="26"/>
        <source>Information</source>
        <translation>資訊</translation>
    </message>
    <message>
        <location filename="../app/ContextTexts.cpp" line="27"/>
        <source>Are you sure to operate?</source>
        <translation>確定要執行此操作嗎?</translation>
    </message>
    <message>
        <location filename="../app/ContextTexts.cpp" line="28"/>
        <source>The connection to the controller is down: nothing was written.</source>
        <translation>與控制器的連線已中斷:未寫入任何值。</translation>
    </message>
    <message>
        <location filename="../app/ContextTexts.cpp" line="29"/>
        <source>The value could not be written to the controller.</source>
        <translation>無法將數值寫入控制器。</translation>
    </message>
</context>
<context>
    <name>PrinterServer</name>
    <message>
        <location filename="../print/laser/PrinterPages.cpp" line="124"/>
        <source>History Data Record</source>
        <translation>歷史資料記錄</translation>
    </message>
    <message>
        <location filename="../print/laser/PrinterPages.cpp" line="178"/>
        <location filename="../print/laser/PrinterPages.cpp" line="182"/>
        <source>Alarm</source>
        <translation>報警</translation>
    </message>
    <message>
        <location filename="../print/laser/PrinterPages.cpp" line="182"/>
        <source>Alarm Logs</source>
        <translation>報警日誌</translation>
    </message>
    <message>
        <location filename="../print/laser/PrinterPages.cpp" line="237"/>
        <source>Recipe Data Record</source>
        <translation>配方資料記錄</translation>
    </message>
    <message>
        <location filename="../print/laser/PrinterPages.cpp" line="272"/>
        <source>Name</source>
        <translation>名稱</translation>
    </message>
    <message>
        <location filename="../print/laser/PrinterPages.cpp" line="272"/>
        <source>Storage location</source>
        <translation>儲存位置</translation>
    </message>
    <message>
        <location filename="../print/laser/PrinterPages.cpp" line="272"/>
        <source>Path</source>
        <translation>路徑</translation>
    </message>
    <message>
        <location filename="../print/laser/PrinterPages.cpp" line="272"/>
        <source>Number</source>
        <translation>編號</translation>
    </message>
    <message>
        <location filename="../print/laser/PrinterPages.cpp" line="273"/>
        <source>Version</source>
        <translation>版本</translation>
    </message>
    <message>
        <location filename="../print/laser/PrinterPages.cpp" line="273"/>
        <source>Synchronize tags</source>
        <translation>同步變數</translation>
    </message>
    <message>
        <location filename="../print/laser/PrinterPages.cpp" line="273"/>
        <source>Tags offline</source>
        <translation>變數離線</translation>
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
        <translation>日誌 %1 已滿。</translation>
    </message>
    <message>
        <location filename="../alarms/SystemAlarmText.cpp" line="22"/>
        <source>Log %1 is %2 percent full.</source>
        <translation>日誌 %1 已使用 %2%。</translation>
    </message>
    <message>
        <location filename="../alarms/SystemAlarmText.cpp" line="23"/>
        <source>Connection failure: %1, station %2.</source>
        <translation>連線失敗:%1,站號 %2。</translation>
    </message>
    <message>
        <location filename="../alarms/SystemAlarmText.cpp" line="24"/>
        <source>Connection successful: %1, station %2.</source>
        <translation>連線成功:%1,站號 %2。</translation>
    </message>
    <message>
        <location filename="../alarms/SystemAlarmText.cpp" line="25"/>
        <source>Invalid input of date/time.</source>
        <translation>日期/時間輸入無效。</translation>
    </message>
    <message>
        <location filename="../alarms/SystemAlarmText.cpp" line="26"/>
        <source>Overflow range,the valid range is [%1-%2].</source>
        <translation>超出範圍,有效範圍為 [%1-%2]。</translation>
    </message>
    <message>
        <location filename="../alarms/SystemAlarmText.cpp" line="27"/>
        <source>The Medium of Log is full .</source>
        <translation>日誌儲存介質已滿。</translation>
    </message>
    <message>
        <location filename="../alarms/SystemAlarmText.cpp" line="28"/>
        <source>Tag %1 can not write to PLC.</source>
        <translation>變數 %1 無法寫入PLC。</translation>
    </message>
    <message>
        <location filename="../alarms/SystemAlarmText.cpp" line="29"/>
        <source>Invalid PLC job number: %1.</source>
        <translation>無效的PLC作業號:%1。</translation>
    </message>
    <message>
        <location filename="../alarms/SystemAlarmText.cpp" line="30"/>
        <source>No other screens can be selected. No other screens are stored in the internal screen memory.</source>
        <translation>無法選擇其他畫面。內部畫面儲存器中沒有儲存其他畫面。</translation>
    </message>
    <message>
        <location filename="../alarms/SystemAlarmText.cpp" line="32"/>
        <source>SIM status: %1.</source>
        <translation>SIM狀態:%1。</translation>
    </message>
    <message>
        <location filename="../alarms/SystemAlarmText.cpp" line="33"/>
        <source>IOT status: %1.</source>
        <translation>物聯網狀態:%1。</translation>
    </message>
    <message>
        <location filename="../alarms/SystemAlarmText.cpp" line="34"/>
        <source>Connection off line: %1, station %2.</source>
        <translation>連線離線:%1,站號 %2。</translation>
    </message>
    <message>
        <location filename="../alarms/SystemAlarmText.cpp" line="35"/>
        <source>%1 read error: %2.</source>
        <translation>%1 讀取錯誤:%2。</translation>
    </message>
    <message>
        <location filename="../alarms/SystemAlarmText.cpp" line="36"/>
        <source>%1 write error: %2.</source>
        <translation>%1 寫入錯誤:%2。</translation>
    </message>
    <message>
        <location filename="../alarms/SystemAlarmText.cpp" line="37"/>
        <source>SD card has not been detected.</source>
        <translation>未檢測到SD卡。</translation>
    </message>
    <message>
        <location filename="../alarms/SystemAlarmText.cpp" line="38"/>
        <source>SD card has been detected.</source>
        <translation>已檢測到SD卡。</translation>
    </message>
    <message>
        <location filename="../alarms/SystemAlarmText.cpp" line="39"/>
        <source>SD card has been ejected.</source>
        <translation>SD卡已彈出。</translation>
    </message>
    <message>
        <location filename="../alarms/SystemAlarmText.cpp" line="40"/>
        <source>USB has not been detected.</source>
        <translation>未檢測到隨身碟。</translation>
    </message>
    <message>
        <location filename="../alarms/SystemAlarmText.cpp" line="41"/>
        <source>USB card has been detected.</source>
        <translation>已檢測到隨身碟。</translation>
    </message>
    <message>
        <location filename="../alarms/SystemAlarmText.cpp" line="42"/>
        <source>USB has been ejected.</source>
        <translation>隨身碟已彈出。</translation>
    </message>
    <message>
        <location filename="../alarms/SystemAlarmText.cpp" line="43"/>
        <source>Connection disabled: %1, station %2.</source>
        <translation>連線已禁用:%1,站號 %2。</translation>
    </message>
    <message>
        <location filename="../alarms/SystemAlarmText.cpp" line="44"/>
        <source>Insufficient available memory!</source>
        <translation>可用記憶體不足!</translation>
    </message>
    <message>
        <location filename="../alarms/SystemAlarmText.cpp" line="48"/>
        <source>Remote link down: %1.</source>
        <translation>遠端連線斷開:%1。</translation>
    </message>
    <message>
        <location filename="../alarms/SystemAlarmText.cpp" line="49"/>
        <source>Remote link up: %1.</source>
        <translation>遠端連線建立:%1。</translation>
    </message>
    <message>
        <location filename="../alarms/SystemAlarmText.cpp" line="51"/>
        <source>System call queue is full: requests refused.</source>
        <translation>系統呼叫佇列已滿:請求被拒絕。</translation>
    </message>
    <message>
        <location filename="../alarms/SystemAlarmText.cpp" line="52"/>
        <source>Power supply restored, logging resumed.</source>
        <translation>電源已恢復,記錄已繼續。</translation>
    </message>
    <message>
        <location filename="../alarms/SystemAlarmText.cpp" line="53"/>
        <source>Power-down link not started: retained data is kept in files.</source>
        <translation>掉電保持通道未啟動:保持資料儲存在檔案中。</translation>
    </message>
    <message>
        <location filename="../alarms/SystemAlarmText.cpp" line="57"/>
        <source>Remote database row set aside: %1.</source>
        <translation>遠端資料庫的一列已被擱置:%1。</translation>
    </message>
    <message>
        <location filename="../alarms/SystemAlarmText.cpp" line="58"/>
        <source>IP address conflict:%1.</source>
        <translation>IP地址衝突:%1。</translation>
    </message>
    <message>
        <location filename="../alarms/SystemAlarmText.cpp" line="59"/>
        <source>Fingerprint Device:%1,Port:%2 Connect Success</source>
        <translation>指紋裝置:%1,埠:%2 連線成功</translation>
    </message>
    <message>
        <location filename="../alarms/SystemAlarmText.cpp" line="60"/>
        <source>Fingerprint Device:%1,Port:%2 Connect Fail</source>
        <translation>指紋裝置:%1,埠:%2 連線失敗</translation>
    </message>
    <message>
        <location filename="../alarms/SystemAlarmText.cpp" line="61"/>
        <source>Fingerprint Device Data Check Success!</source>
        <translation>指紋裝置資料校驗成功!</translation>
    </message>
    <message>
        <location filename="../alarms/SystemAlarmText.cpp" line="62"/>
        <source>Fingerprint Device Data Check Error!</source>
        <translation>指紋裝置資料校驗錯誤!</translation>
    </message>
    <message>
        <location filename="../alarms/SystemAlarmText.cpp" line="63"/>
        <source>Fingerprint Device Clean Success.</source>
        <translation>指紋裝置清除成功。</translation>
    </message>
    <message>
        <location filename="../alarms/SystemAlarmText.cpp" line="150"/>
        <source>err:</source>
        <translation>錯誤:</translation>
    </message>
    <message>
        <location filename="../iot/IOTFunCode.cpp" line="55"/>
        <source>4G Call faild:%1.</source>
        <translation>4G撥號失敗:%1。</translation>
    </message>
    <message>
        <location filename="../iot/IOTFunCode.cpp" line="56"/>
        <source>No this WiFi to connection:%1.</source>
        <translation>未找到要連線的WiFi:%1。</translation>
    </message>
    <message>
        <location filename="../iot/IOTFunCode.cpp" line="57"/>
        <source>Connection WiFi failed:%1.</source>
        <translation>連線WiFi失敗:%1。</translation>
    </message>
    <message>
        <location filename="../iot/IOTFunCode.cpp" line="58"/>
        <source>Can not get ip:%1.</source>
        <translation>無法獲取IP:%1。</translation>
    </message>
    <message>
        <location filename="../iot/IOTFunCode.cpp" line="59"/>
        <source>TCP connection timeout:%1.</source>
        <translation>TCP連線超時:%1。</translation>
    </message>
    <message>
        <location filename="../iot/IOTFunCode.cpp" line="60"/>
        <source>Can not login Server,the device registration code does not exist:%1.</source>
        <translation>無法登入伺服器,設備註冊碼不存在:%1。</translation>
    </message>
    <message>
        <location filename="../iot/IOTFunCode.cpp" line="61"/>
        <source>Can not login Server,the device registration code already exists:%1.</source>
        <translation>無法登入伺服器,設備註冊碼已存在:%1。</translation>
    </message>
    <message>
        <location filename="../iot/IOTFunCode.cpp" line="62"/>
        <source>Can not login Server,the MD5 check failed:%1.</source>
        <translation>無法登入伺服器,MD5校驗失敗:%1。</translation>
    </message>
    <message>
        <location filename="../iot/IOTFunCode.cpp" line="63"/>
        <source>Can not login Server,server response timeout:%1.</source>
        <translation>無法登入伺服器,伺服器響應超時:%1。</translation>
    </message>
    <message>
        <location filename="../iot/IOTFunCode.cpp" line="64"/>
        <source>4G module not recognized:%1.</source>
        <translation>未識別到4G模組:%1。</translation>
    </message>
    <message>
        <location filename="../iot/IOTFunCode.cpp" line="65"/>
        <source>SIM card not recognized:%1.</source>
        <translation>未識別到SIM卡:%1。</translation>
    </message>
    <message>
        <location filename="../iot/IOTFunCode.cpp" line="66"/>
        <source>WiFi module not recognized:%1.</source>
        <translation>未識別到WiFi模組:%1。</translation>
    </message>
    <message>
        <location filename="../iot/IOTFunCode.cpp" line="67"/>
        <source>SD card read only:%1.</source>
        <translation>SD卡只讀:%1。</translation>
    </message>
    <message>
        <location filename="../iot/IOTFunCode.cpp" line="68"/>
        <source>Flash read only:%1.</source>
        <translation>Flash只讀:%1。</translation>
    </message>
    <message>
        <location filename="../iot/IOTFunCode.cpp" line="69"/>
        <source>4G signal is weak :%1.</source>
        <translation>4G訊號弱:%1。</translation>
    </message>
    <message>
        <location filename="../iot/IOTFunCode.cpp" line="70"/>
        <source>WiFi signal is weak:%1.</source>
        <translation>WiFi訊號弱:%1。</translation>
    </message>
    <message>
        <location filename="../iot/IOTFunCode.cpp" line="71"/>
        <source>Heartbeat timeout with server:%1.</source>
        <translation>與伺服器心跳超時:%1。</translation>
    </message>
    <message>
        <location filename="../iot/IOTFunCode.cpp" line="297"/>
        <source>Remote Debug:%1.</source>
        <translation>遠端除錯:%1。</translation>
    </message>
    <message>
        <location filename="../iot/IOTFunCode.cpp" line="438"/>
        <source>Heartbeat timeout with IOT service:%1.</source>
        <translation>與物聯網服務心跳超時:%1。</translation>
    </message>
    <message>
        <location filename="../Items/base/OperationRecordText.cpp" line="45"/>
        <source>Tag</source>
        <translation>變數</translation>
    </message>
    <message>
        <location filename="../Items/base/OperationRecordText.cpp" line="46"/>
        <source>From</source>
        <translation>從</translation>
    </message>
    <message>
        <location filename="../Items/base/OperationRecordText.cpp" line="47"/>
        <source>to</source>
        <translation>改為</translation>
    </message>
    <message>
        <location filename="../Items/buttons/PushButtonItem.cpp" line="336"/>
        <location filename="../Items/lamps/BitButton.cpp" line="343"/>
        <location filename="../screens/ScreenScene.cpp" line="395"/>
        <source>clicked</source>
        <translation>單擊</translation>
    </message>
    <message>
        <location filename="../Items/datetime/CalendarDialog.cpp" line="46"/>
        <location filename="../recipes/dialogs/RecipeDialogFrame.cpp" line="29"/>
        <source>OK</source>
        <translation>確定</translation>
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
        <translation>寫入:%1-&gt;%2</translation>
    </message>
    <message>
        <location filename="../Items/recipes/EntryLineEdit.cpp" line="79"/>
        <source>Min:%1 Max:%2</source>
        <translation>最小值:%1 最大值:%2</translation>
    </message>
    <message>
        <location filename="../Items/recipes/RecipeView.cpp" line="514"/>
        <source>recipe load</source>
        <translation>配方載入</translation>
    </message>
    <message>
        <location filename="../Items/recipes/RecipeView.cpp" line="562"/>
        <source>record Load :</source>
        <translation>記錄載入:</translation>
    </message>
    <message>
        <location filename="../recipes/store/RecipeCsvFile.cpp" line="252"/>
        <source>name</source>
        <translation>名稱</translation>
    </message>
    <message>
        <location filename="../recipes/store/RecipeCsvFile.cpp" line="252"/>
        <source>displayName</source>
        <translation>顯示名稱</translation>
    </message>
    <message>
        <location filename="../recipes/store/RecipeCsvFile.cpp" line="253"/>
        <source>Id</source>
        <translation>序號</translation>
    </message>
</context>
<context>
    <name>QPlatformTheme</name>
    <message>
        <location filename="../app/ContextTexts.cpp" line="11"/>
        <source>OK</source>
        <translation>確定</translation>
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
        <translation>關閉</translation>
    </message>
    <message>
        <location filename="../app/ContextTexts.cpp" line="16"/>
        <source>Save</source>
        <translation>儲存</translation>
    </message>
    <message>
        <location filename="../app/ContextTexts.cpp" line="17"/>
        <source>Apply</source>
        <translation>套用</translation>
    </message>
    <message>
        <location filename="../app/ContextTexts.cpp" line="18"/>
        <source>Discard</source>
        <translation>捨棄</translation>
    </message>
    <message>
        <location filename="../app/ContextTexts.cpp" line="19"/>
        <source>Reset</source>
        <translation>重設</translation>
    </message>
    <message>
        <location filename="../app/ContextTexts.cpp" line="20"/>
        <source>Open</source>
        <translation>開啟</translation>
    </message>
    <message>
        <location filename="../app/ContextTexts.cpp" line="21"/>
        <source>Retry</source>
        <translation>重試</translation>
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
        <translation>說明</translation>
    </message>
    <message>
        <location filename="../app/ContextTexts.cpp" line="25"/>
        <source>Restore Defaults</source>
        <translation>還原預設值</translation>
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
        <translation>開啟</translation>
    </message>
    <message>
        <location filename="../../platform/PanelWidgets/QSSFileDialog.cpp" line="83"/>
        <source>Save</source>
        <translation>儲存</translation>
    </message>
    <message>
        <location filename="../../platform/PanelWidgets/QSSFileDialog.cpp" line="85"/>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <location filename="../../platform/PanelWidgets/QSSFileDialog.cpp" line="260"/>
        <source>Type a file name first.</source>
        <translation>請先輸入檔名。</translation>
    </message>
    <message>
        <location filename="../../platform/PanelWidgets/QSSFileDialog.cpp" line="265"/>
        <source>A file name without &quot;/&quot; or &quot;..&quot;, please.</source>
        <translation>檔名中請不要包含&quot;/&quot;或&quot;..&quot;。</translation>
    </message>
    <message>
        <location filename="../../platform/PanelWidgets/QSSFileDialog.cpp" line="277"/>
        <source>No such file here.</source>
        <translation>此處沒有該檔案。</translation>
    </message>
    <message>
        <location filename="../../platform/PanelWidgets/QSSFileDialog.cpp" line="277"/>
        <source>This name cannot be written here.</source>
        <translation>無法在此處寫入該名稱。</translation>
    </message>
    <message>
        <location filename="../../platform/PanelWidgets/QSSFileDialog.cpp" line="289"/>
        <source>%1 already exists.
Do you want to replace it?</source>
        <translation>%1已存在。
是否替換?</translation>
    </message>
</context>
<context>
    <name>RecipeView</name>
    <message>
        <location filename="../Items/recipes/RecipeView.cpp" line="48"/>
        <source>Help</source>
        <translation>幫助</translation>
    </message>
    <message>
        <location filename="../Items/recipes/RecipeView.cpp" line="49"/>
        <source>New</source>
        <translation>新建</translation>
    </message>
    <message>
        <location filename="../Items/recipes/RecipeView.cpp" line="50"/>
        <source>Save</source>
        <translation>儲存</translation>
    </message>
    <message>
        <location filename="../Items/recipes/RecipeView.cpp" line="51"/>
        <source>SaveAs</source>
        <translation>另存為</translation>
    </message>
    <message>
        <location filename="../Items/recipes/RecipeView.cpp" line="52"/>
        <source>Delete</source>
        <translation>刪除</translation>
    </message>
    <message>
        <location filename="../Items/recipes/RecipeView.cpp" line="53"/>
        <source>Synchronize</source>
        <translation>同步</translation>
    </message>
    <message>
        <location filename="../Items/recipes/RecipeView.cpp" line="54"/>
        <source>ToPLC</source>
        <translation>寫入PLC</translation>
    </message>
    <message>
        <location filename="../Items/recipes/RecipeView.cpp" line="55"/>
        <source>FromPLC</source>
        <translation>讀取PLC</translation>
    </message>
    <message>
        <location filename="../Items/recipes/RecipeView.cpp" line="56"/>
        <location filename="../Items/recipes/RecipeViewCommands.cpp" line="368"/>
        <source>Rename</source>
        <translation>重新命名</translation>
    </message>
    <message>
        <location filename="../Items/recipes/RecipeView.cpp" line="57"/>
        <source>Print</source>
        <translation>列印</translation>
    </message>
    <message>
        <location filename="../Items/recipes/RecipeView.cpp" line="221"/>
        <source>Recipe name:</source>
        <translation>配方名稱:</translation>
    </message>
    <message>
        <location filename="../Items/recipes/RecipeView.cpp" line="222"/>
        <source>Data record name:</source>
        <translation>資料記錄名稱:</translation>
    </message>
    <message>
        <location filename="../Items/recipes/RecipeView.cpp" line="223"/>
        <location filename="../Items/recipes/RecipeView.cpp" line="224"/>
        <source>Number:</source>
        <translation>編號:</translation>
    </message>
    <message>
        <location filename="../Items/recipes/RecipeView.cpp" line="225"/>
        <source>Entry name</source>
        <translation>條目名稱</translation>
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
        <translation>錯誤</translation>
    </message>
    <message>
        <location filename="../Items/recipes/RecipeView.cpp" line="472"/>
        <location filename="../Items/recipes/RecipeView.cpp" line="543"/>
        <source>Loading the data...</source>
        <translation>正在載入資料...</translation>
    </message>
    <message>
        <location filename="../Items/recipes/RecipeView.cpp" line="512"/>
        <source>The recipe is read</source>
        <translation>配方已讀取</translation>
    </message>
    <message>
        <location filename="../Items/recipes/RecipeView.cpp" line="561"/>
        <source>The data record is read</source>
        <translation>資料記錄已讀取</translation>
    </message>
    <message>
        <location filename="../Items/recipes/RecipeViewCommands.cpp" line="72"/>
        <location filename="../Items/recipes/RecipeViewCommands.cpp" line="80"/>
        <location filename="../Items/recipes/RecipeViewCommands.cpp" line="201"/>
        <location filename="../Items/recipes/RecipeViewCommands.cpp" line="324"/>
        <source>Command now not possible!</source>
        <translation>當前無法執行命令!</translation>
    </message>
    <message>
        <location filename="../Items/recipes/RecipeViewCommands.cpp" line="149"/>
        <source>Save %1&apos;s data record %2?</source>
        <translation>是否儲存%1的資料記錄%2?</translation>
    </message>
    <message>
        <location filename="../Items/recipes/RecipeViewCommands.cpp" line="163"/>
        <source>%1 exists, overwrite it?</source>
        <translation>%1已存在,是否覆蓋?</translation>
    </message>
    <message>
        <location filename="../Items/recipes/RecipeViewCommands.cpp" line="165"/>
        <location filename="../Items/recipes/RecipeViewCommands.cpp" line="400"/>
        <location filename="../Items/recipes/RecipeViewCommands.cpp" line="455"/>
        <location filename="../Items/recipes/RecipeViewCommands.cpp" line="518"/>
        <location filename="../Items/recipes/RecipeViewCommands.cpp" line="527"/>
        <source>Error, action aborted!</source>
        <translation>錯誤,操作已中止!</translation>
    </message>
    <message>
        <location filename="../Items/recipes/RecipeViewCommands.cpp" line="178"/>
        <source>Saving the data record...</source>
        <translation>正在儲存資料記錄...</translation>
    </message>
    <message>
        <location filename="../Items/recipes/RecipeViewCommands.cpp" line="181"/>
        <source>The data record is saved</source>
        <translation>資料記錄已儲存</translation>
    </message>
    <message>
        <location filename="../Items/recipes/RecipeViewCommands.cpp" line="181"/>
        <source>Save error</source>
        <translation>儲存錯誤</translation>
    </message>
    <message>
        <location filename="../Items/recipes/RecipeViewCommands.cpp" line="208"/>
        <source>Data record saved</source>
        <translation>資料記錄已儲存</translation>
    </message>
    <message>
        <location filename="../Items/recipes/RecipeViewCommands.cpp" line="233"/>
        <location filename="../recipes/RecipeManager.cpp" line="671"/>
        <source>Data record number beyond the maximum limit</source>
        <translation>資料記錄編號超出最大限制</translation>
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
        <translation>就緒</translation>
    </message>
    <message>
        <location filename="../Items/recipes/RecipeViewCommands.cpp" line="238"/>
        <location filename="../recipes/RecipeManager.cpp" line="657"/>
        <source>New data record</source>
        <translation>新建資料記錄</translation>
    </message>
    <message>
        <location filename="../Items/recipes/RecipeViewCommands.cpp" line="243"/>
        <location filename="../Items/recipes/RecipeViewCommands.cpp" line="373"/>
        <location filename="../recipes/RecipeManager.cpp" line="664"/>
        <source>Data record name already assigned</source>
        <translation>資料記錄名稱已被使用</translation>
    </message>
    <message>
        <location filename="../Items/recipes/RecipeViewCommands.cpp" line="257"/>
        <source>Load data error</source>
        <translation>載入資料錯誤</translation>
    </message>
    <message>
        <location filename="../Items/recipes/RecipeViewCommands.cpp" line="264"/>
        <source>The data record is create success</source>
        <translation>資料記錄建立成功</translation>
    </message>
    <message>
        <location filename="../Items/recipes/RecipeViewCommands.cpp" line="287"/>
        <source>Save as</source>
        <translation>另存為</translation>
    </message>
    <message>
        <location filename="../Items/recipes/RecipeViewCommands.cpp" line="329"/>
        <location filename="../recipes/RecipeManager.cpp" line="622"/>
        <source>Be sure to remove %1&apos;s %2?</source>
        <translation>確定要刪除%1的%2嗎?</translation>
    </message>
    <message>
        <location filename="../Items/recipes/RecipeViewCommands.cpp" line="337"/>
        <source>Deleting the data record...</source>
        <translation>正在刪除資料記錄...</translation>
    </message>
    <message>
        <location filename="../Items/recipes/RecipeViewCommands.cpp" line="353"/>
        <source>The data record is deleted</source>
        <translation>資料記錄已刪除</translation>
    </message>
    <message>
        <location filename="../Items/recipes/RecipeViewCommands.cpp" line="365"/>
        <source>There is no data record selected.</source>
        <translation>未選擇資料記錄。</translation>
    </message>
    <message>
        <location filename="../Items/recipes/RecipeViewCommands.cpp" line="382"/>
        <source>Rename failed!</source>
        <translation>重新命名失敗!</translation>
    </message>
    <message>
        <location filename="../Items/recipes/RecipeViewCommands.cpp" line="385"/>
        <source>Rename success!</source>
        <translation>重新命名成功!</translation>
    </message>
    <message>
        <location filename="../Items/recipes/RecipeViewCommands.cpp" line="403"/>
        <location filename="../Items/recipes/RecipeViewCommands.cpp" line="518"/>
        <source>Comparison completed</source>
        <translation>比較完成</translation>
    </message>
    <message>
        <location filename="../Items/recipes/RecipeViewCommands.cpp" line="451"/>
        <source>Writing the data record to device,please wait a monment...</source>
        <translation>正在將資料記錄寫入裝置,請稍候...</translation>
    </message>
    <message>
        <location filename="../Items/recipes/RecipeViewCommands.cpp" line="452"/>
        <source>Getting the data record from device,please wait a monment...</source>
        <translation>正在從裝置讀取資料記錄,請稍候...</translation>
    </message>
    <message>
        <location filename="../recipes/RecipeManager.cpp" line="606"/>
        <source>Overwrite %1 %2 ?</source>
        <translation>是否覆蓋%1 %2 ?</translation>
    </message>
    <message>
        <location filename="../recipes/RecipeManager.cpp" line="607"/>
        <source>Overwrite Recipe%1 DataRecord%2 ?</source>
        <translation>是否覆蓋配方%1的資料記錄%2 ?</translation>
    </message>
    <message>
        <location filename="../recipes/RecipeManager.cpp" line="609"/>
        <source>All Recipes</source>
        <translation>所有配方</translation>
    </message>
    <message>
        <location filename="../recipes/RecipeManager.cpp" line="615"/>
        <source>All DataRecords</source>
        <translation>所有資料記錄</translation>
    </message>
    <message>
        <location filename="../recipes/RecipeManager.cpp" line="696"/>
        <source>Data record does not exist, create it?</source>
        <translation>資料記錄不存在,是否建立?</translation>
    </message>
    <message>
        <location filename="../recipes/RecipeManager.cpp" line="712"/>
        <source>Data record &apos;%1&apos; does not exist, create it?</source>
        <translation>資料記錄&apos;%1&apos;不存在,是否建立?</translation>
    </message>
</context>
<context>
    <name>RemoteDBView</name>
    <message>
        <location filename="../Items/views/RemoteDBView.cpp" line="25"/>
        <source>Search</source>
        <translation>搜尋</translation>
    </message>
    <message>
        <location filename="../Items/views/RemoteDBView.cpp" line="25"/>
        <source>First</source>
        <translation>首頁</translation>
    </message>
    <message>
        <location filename="../Items/views/RemoteDBView.cpp" line="26"/>
        <source>Prev</source>
        <translation>上一頁</translation>
    </message>
    <message>
        <location filename="../Items/views/RemoteDBView.cpp" line="26"/>
        <source>Next</source>
        <translation>下一頁</translation>
    </message>
    <message>
        <location filename="../Items/views/RemoteDBView.cpp" line="27"/>
        <source>Last</source>
        <translation>末頁</translation>
    </message>
    <message>
        <location filename="../Items/views/RemoteDBView.cpp" line="204"/>
        <source>No link</source>
        <translation>未連線</translation>
    </message>
</context>
<context>
    <name>RenameDialog</name>
    <message>
        <location filename="../recipes/dialogs/RenameDialog.cpp" line="28"/>
        <source>Number:</source>
        <translation>編號:</translation>
    </message>
    <message>
        <location filename="../recipes/dialogs/RenameDialog.cpp" line="29"/>
        <source>Name:</source>
        <translation>名稱:</translation>
    </message>
    <message>
        <location filename="../recipes/dialogs/RenameDialog.cpp" line="45"/>
        <source>Please enter a name: it must not be empty.</source>
        <translation>請輸入名稱:名稱不能為空。</translation>
    </message>
</context>
<context>
    <name>SetIotCard</name>
    <message>
        <location filename="../Items/iot/SetIotCard.cpp" line="17"/>
        <source>If you do not know the APN account.</source>
        <translation>如果您不知道APN賬號,</translation>
    </message>
    <message>
        <location filename="../Items/iot/SetIotCard.cpp" line="18"/>
        <source>Please contact the operator to obtain the APN account.</source>
        <translation>請聯絡運營商獲取APN賬號。</translation>
    </message>
    <message>
        <location filename="../Items/iot/SetIotCard.cpp" line="19"/>
        <source>APN Name:</source>
        <translation>APN名稱:</translation>
    </message>
    <message>
        <location filename="../Items/iot/SetIotCard.cpp" line="20"/>
        <source>APN Account:</source>
        <translation>APN賬號:</translation>
    </message>
    <message>
        <location filename="../Items/iot/SetIotCard.cpp" line="21"/>
        <source>APN Password:</source>
        <translation>APN密碼:</translation>
    </message>
    <message>
        <location filename="../Items/iot/SetIotCard.cpp" line="72"/>
        <source>Set</source>
        <translation>設定</translation>
    </message>
    <message>
        <location filename="../Items/iot/SetIotCard.cpp" line="73"/>
        <source>Set Help</source>
        <translation>設定幫助</translation>
    </message>
    <message>
        <location filename="../Items/iot/SetIotCard.cpp" line="74"/>
        <location filename="../Items/iot/SetIotCard.cpp" line="130"/>
        <source>Restore Default Settings</source>
        <translation>恢復預設設定</translation>
    </message>
    <message>
        <location filename="../Items/iot/SetIotCard.cpp" line="92"/>
        <source>The APN settings were sent to the IoT module.</source>
        <translation>APN設定已傳送至物聯網模組。</translation>
    </message>
    <message>
        <location filename="../Items/iot/SetIotCard.cpp" line="95"/>
        <source>The APN settings were sent, but the IoT module has not answered for %1 s: it may be off or restarting.</source>
        <translation>APN設定已傳送,但物聯網模組已有%1 s未應答:可能已關閉或正在重啟。</translation>
    </message>
    <message>
        <location filename="../Items/iot/SetIotCard.cpp" line="100"/>
        <source>The APN settings were sent, but the IoT module has not answered since the panel started: it may be off or missing.</source>
        <translation>APN設定已傳送,但自面板啟動以來物聯網模組一直未應答:可能已關閉或不存在。</translation>
    </message>
    <message>
        <location filename="../Items/iot/SetIotCard.cpp" line="104"/>
        <source>The APN settings were not sent: this panel has no link to an IoT module.</source>
        <translation>APN設定未傳送:本面板未連線物聯網模組。</translation>
    </message>
    <message>
        <location filename="../Items/iot/SetIotCard.cpp" line="107"/>
        <source>The APN settings were not sent: the IoT module link refused them.</source>
        <translation>APN設定未傳送:物聯網模組連線拒絕了該設定。</translation>
    </message>
    <message>
        <location filename="../Items/iot/SetIotCard.cpp" line="111"/>
        <source>APN settings</source>
        <translation>APN設定</translation>
    </message>
    <message>
        <location filename="../Items/iot/SetIotCard.cpp" line="122"/>
        <source>If you do not know the APN account.
Please contact the operator to obtain the APN account.</source>
        <translation>如果您不知道APN賬號,
請聯絡運營商獲取APN賬號。</translation>
    </message>
    <message>
        <location filename="../Items/iot/SetIotCard.cpp" line="131"/>
        <source>Restore the default APN settings? The IoT module&apos;s APN name, account and password are cleared.</source>
        <translation>是否恢復預設APN設定?物聯網模組的APN名稱、賬號和密碼將被清除。</translation>
    </message>
</context>
<context>
    <name>SetWiFi</name>
    <message>
        <location filename="../Items/iot/SetWiFi.cpp" line="22"/>
        <source>WiFi Switch:</source>
        <translation>WiFi開關:</translation>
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
        <translation>WiFi名稱:</translation>
    </message>
    <message>
        <location filename="../Items/iot/SetWiFi.cpp" line="26"/>
        <source>WiFi Password:</source>
        <translation>WiFi密碼:</translation>
    </message>
    <message>
        <location filename="../Items/iot/SetWiFi.cpp" line="119"/>
        <source>Flush</source>
        <translation>重新整理</translation>
    </message>
    <message>
        <location filename="../Items/iot/SetWiFi.cpp" line="120"/>
        <source>Set</source>
        <translation>設定</translation>
    </message>
    <message>
        <location filename="../Items/iot/SetWiFi.cpp" line="147"/>
        <source>The Wi-Fi settings were sent to the IoT module.</source>
        <translation>Wi-Fi設定已傳送至物聯網模組。</translation>
    </message>
    <message>
        <location filename="../Items/iot/SetWiFi.cpp" line="150"/>
        <source>The Wi-Fi settings were sent, but the IoT module has not answered for %1 s: it may be off or restarting.</source>
        <translation>Wi-Fi設定已傳送,但物聯網模組已有%1 s未應答:可能已關閉或正在重啟。</translation>
    </message>
    <message>
        <location filename="../Items/iot/SetWiFi.cpp" line="155"/>
        <source>The Wi-Fi settings were sent, but the IoT module has not answered since the panel started: it may be off or missing.</source>
        <translation>Wi-Fi設定已傳送,但自面板啟動以來物聯網模組一直未應答:可能已關閉或不存在。</translation>
    </message>
    <message>
        <location filename="../Items/iot/SetWiFi.cpp" line="159"/>
        <source>The Wi-Fi settings were not sent: this panel has no link to an IoT module.</source>
        <translation>Wi-Fi設定未傳送:本面板未連線物聯網模組。</translation>
    </message>
    <message>
        <location filename="../Items/iot/SetWiFi.cpp" line="162"/>
        <source>The Wi-Fi settings were not sent: the IoT module link refused them.</source>
        <translation>Wi-Fi設定未傳送:物聯網模組連線拒絕了該設定。</translation>
    </message>
    <message>
        <location filename="../Items/iot/SetWiFi.cpp" line="166"/>
        <source>Wi-Fi settings</source>
        <translation>Wi-Fi設定</translation>
    </message>
    <message>
        <location filename="../Items/iot/SetWiFi.cpp" line="171"/>
        <source>warning</source>
        <translation>警告</translation>
    </message>
    <message>
        <location filename="../Items/iot/SetWiFi.cpp" line="210"/>
        <source>The scan request was sent, but the IoT module has not answered for %1 s: it may be off or restarting.</source>
        <translation>掃描請求已傳送,但物聯網模組已 %1 秒未回應:它可能已關閉或正在重新啟動。</translation>
    </message>
    <message>
        <location filename="../Items/iot/SetWiFi.cpp" line="215"/>
        <source>The scan request was sent, but the IoT module has not answered since the panel started: it may be off or missing.</source>
        <translation>掃描請求已傳送,但自面板啟動以來物聯網模組從未回應:它可能已關閉或不存在。</translation>
    </message>
    <message>
        <location filename="../Items/iot/SetWiFi.cpp" line="219"/>
        <source>No scan was asked for: this panel has no link to an IoT module.</source>
        <translation>未請求掃描:本面板沒有與物聯網模組的連線。</translation>
    </message>
    <message>
        <location filename="../Items/iot/SetWiFi.cpp" line="222"/>
        <source>No scan was asked for: the IoT module link refused the request.</source>
        <translation>未請求掃描:物聯網模組連線拒絕了該請求。</translation>
    </message>
    <message>
        <location filename="../Items/iot/SetWiFi.cpp" line="225"/>
        <source>Wi-Fi scan</source>
        <translation>Wi-Fi 掃描</translation>
    </message>
    <message>
        <location filename="../Items/iot/SetWiFi.cpp" line="249"/>
        <location filename="../Items/iot/SetWiFi.cpp" line="278"/>
        <source>Please input password,password length not less 8 </source>
        <translation>請輸入密碼,密碼長度不少於8位 </translation>
    </message>
    <message>
        <location filename="../Items/iot/SetWiFi.cpp" line="271"/>
        <source>Please input wifi name</source>
        <translation>請輸入WiFi名稱</translation>
    </message>
</context>
<context>
    <name>StatusThread</name>
    <message>
        <location filename="../../service/status/NetworkStatusRegisters.cpp" line="150"/>
        <source>Occur</source>
        <translation>發生</translation>
    </message>
    <message>
        <location filename="../../service/status/NetworkStatusRegisters.cpp" line="151"/>
        <source>Release</source>
        <translation>恢復</translation>
    </message>
    <message>
        <location filename="../../service/status/NetworkStatusRegisters.cpp" line="153"/>
        <source>IP address conflict:%1.</source>
        <translation>IP地址衝突:%1。</translation>
    </message>
</context>
<context>
    <name>SuperPwdDialog</name>
    <message>
        <location filename="../users/SuperPwdDialog.cpp" line="31"/>
        <location filename="../users/SuperPwdDialog.cpp" line="32"/>
        <location filename="../users/SuperPwdDialog.cpp" line="68"/>
        <source>Restore default password</source>
        <translation>恢復預設密碼</translation>
    </message>
    <message>
        <location filename="../users/SuperPwdDialog.cpp" line="33"/>
        <source>SuperPassword</source>
        <translation>超級密碼</translation>
    </message>
    <message>
        <location filename="../users/SuperPwdDialog.cpp" line="34"/>
        <source>OK</source>
        <translation>確定</translation>
    </message>
    <message>
        <location filename="../users/SuperPwdDialog.cpp" line="35"/>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <location filename="../users/SuperPwdDialog.cpp" line="60"/>
        <source>Invalid superPassword!</source>
        <translation>超級密碼無效!</translation>
    </message>
    <message>
        <location filename="../users/SuperPwdDialog.cpp" line="69"/>
        <source>Restore %1&apos;s default password(%2) success!</source>
        <translation>恢復%1的預設密碼(%2)成功!</translation>
    </message>
    <message>
        <location filename="../users/SuperPwdDialog.cpp" line="69"/>
        <source>All Users</source>
        <translation>所有使用者</translation>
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
        <translation>狀態</translation>
    </message>
</context>
<context>
    <name>TrendView</name>
    <message>
        <location filename="../Items/trends/TrendView.cpp" line="74"/>
        <source>Trend</source>
        <translation>趨勢</translation>
    </message>
    <message>
        <location filename="../Items/trends/TrendView.cpp" line="74"/>
        <source>Tag connection</source>
        <translation>變數連線</translation>
    </message>
    <message>
        <location filename="../Items/trends/TrendView.cpp" line="74"/>
        <source>Value</source>
        <translation>值</translation>
    </message>
    <message>
        <location filename="../Items/trends/TrendView.cpp" line="75"/>
        <source>Date/Time</source>
        <translation>日期/時間</translation>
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
        <translation>未儲存的更改</translation>
    </message>
    <message>
        <location filename="../Items/gcode/UnsavedEditsQuestion.cpp" line="7"/>
        <source>The changes to %1 are not saved.</source>
        <translation>%1的更改尚未儲存。</translation>
    </message>
    <message>
        <location filename="../Items/gcode/UnsavedEditsQuestion.cpp" line="17"/>
        <source>Save</source>
        <translation>儲存</translation>
    </message>
    <message>
        <location filename="../Items/gcode/UnsavedEditsQuestion.cpp" line="18"/>
        <source>Discard</source>
        <translation>放棄</translation>
    </message>
</context>
<context>
    <name>UserDialog</name>
    <message>
        <location filename="../Items/users/UserDialog.cpp" line="140"/>
        <location filename="../Items/users/UserDialog.cpp" line="141"/>
        <source>User editor</source>
        <translation>使用者編輯</translation>
    </message>
    <message>
        <location filename="../Items/users/UserDialog.cpp" line="142"/>
        <source>Name</source>
        <translation>名稱</translation>
    </message>
    <message>
        <location filename="../Items/users/UserDialog.cpp" line="142"/>
        <source>Password</source>
        <translation>密碼</translation>
    </message>
    <message>
        <location filename="../Items/users/UserDialog.cpp" line="142"/>
        <source>ConfirmPassword</source>
        <translation>確認密碼</translation>
    </message>
    <message>
        <location filename="../Items/users/UserDialog.cpp" line="143"/>
        <source>Group</source>
        <translation>使用者組</translation>
    </message>
    <message>
        <location filename="../Items/users/UserDialog.cpp" line="143"/>
        <source>Logout time</source>
        <translation>登出時間</translation>
    </message>
    <message>
        <location filename="../Items/users/UserDialog.cpp" line="143"/>
        <source>User grade</source>
        <translation>使用者等級</translation>
    </message>
    <message>
        <location filename="../Items/users/UserDialog.cpp" line="149"/>
        <source>Fingerprint Manage</source>
        <translation>指紋管理</translation>
    </message>
    <message>
        <location filename="../Items/users/UserDialog.cpp" line="150"/>
        <source>Operation Tips</source>
        <translation>操作提示</translation>
    </message>
    <message>
        <location filename="../Items/users/UserDialog.cpp" line="151"/>
        <source>Add Fingerprint</source>
        <translation>新增指紋</translation>
    </message>
    <message>
        <location filename="../Items/users/UserDialog.cpp" line="152"/>
        <source>Del Fingerprint</source>
        <translation>刪除指紋</translation>
    </message>
    <message>
        <location filename="../Items/users/UserDialog.cpp" line="295"/>
        <location filename="../Items/users/UserDialog.cpp" line="300"/>
        <source>Input error</source>
        <translation>輸入錯誤</translation>
    </message>
    <message>
        <location filename="../Items/users/UserDialog.cpp" line="295"/>
        <source>confirm password is not equal with password!</source>
        <translation>確認密碼與密碼不一致!</translation>
    </message>
    <message>
        <location filename="../Items/users/UserDialog.cpp" line="301"/>
        <source>the length of password must be greater than or equal to  %1!</source>
        <translation>密碼長度必須大於或等於 %1!</translation>
    </message>
    <message>
        <location filename="../Items/users/UserDialog.cpp" line="333"/>
        <source>You Can Also Add %1 Fingerprint.</source>
        <translation>還可以新增%1個指紋。</translation>
    </message>
    <message>
        <location filename="../Items/users/UserDialog.cpp" line="351"/>
        <location filename="../Items/users/UserDialog.cpp" line="379"/>
        <source>Please repeatedly press finger 4-6 times.</source>
        <translation>請重複按壓手指4-6次。</translation>
    </message>
    <message>
        <location filename="../Items/users/UserDialog.cpp" line="359"/>
        <source>PanelRuntime</source>
        <translation>PanelRuntime</translation>
    </message>
    <message>
        <location filename="../Items/users/UserDialog.cpp" line="360"/>
        <source>Delete all fingerprint information for this user?</source>
        <translation>是否刪除該使用者的所有指紋資訊?</translation>
    </message>
    <message>
        <location filename="../Items/users/UserDialog.cpp" line="376"/>
        <source>Register Mode.</source>
        <translation>註冊模式。</translation>
    </message>
    <message>
        <location filename="../Items/users/UserDialog.cpp" line="383"/>
        <source>Entry Success.</source>
        <translation>錄入成功。</translation>
    </message>
    <message>
        <location filename="../Items/users/UserDialog.cpp" line="388"/>
        <source>Entry Fail.</source>
        <translation>錄入失敗。</translation>
    </message>
    <message>
        <location filename="../Items/users/UserDialog.cpp" line="392"/>
        <source>Entry TimeOut.</source>
        <translation>錄入超時。</translation>
    </message>
    <message>
        <location filename="../Items/users/UserDialog.cpp" line="397"/>
        <source>Delete Success.</source>
        <translation>刪除成功。</translation>
    </message>
    <message>
        <location filename="../Items/users/UserDialog.cpp" line="401"/>
        <source>Delete Fail.</source>
        <translation>刪除失敗。</translation>
    </message>
    <message>
        <location filename="../Items/users/UserDialog.cpp" line="404"/>
        <source>No DataTo Delete</source>
        <translation>沒有可刪除的資料</translation>
    </message>
    <message>
        <location filename="../Items/users/UserDialog.cpp" line="407"/>
        <source>Connect Error</source>
        <translation>連線錯誤</translation>
    </message>
</context>
<context>
    <name>UserModel</name>
    <message>
        <location filename="../users/UserModel.cpp" line="197"/>
        <source>User</source>
        <translation>使用者</translation>
    </message>
    <message>
        <location filename="../users/UserModel.cpp" line="197"/>
        <source>User insufficient authority!</source>
        <translation>使用者許可權不足!</translation>
    </message>
    <message>
        <location filename="../users/UserModel.cpp" line="414"/>
        <source>User &apos;%1&apos; must replace the default password before logging in</source>
        <translation>使用者&apos;%1&apos;必須先更改預設密碼才能登入</translation>
    </message>
    <message>
        <location filename="../users/UserModel.cpp" line="439"/>
        <source>User &apos;%1&apos; in &apos;%2&apos; has logged in</source>
        <translation>&apos;%2&apos;中的使用者&apos;%1&apos;已登入</translation>
    </message>
    <message>
        <location filename="../users/UserModel.cpp" line="480"/>
        <source>User &apos;%1&apos; in &apos;%2&apos; has logged off</source>
        <translation>&apos;%2&apos;中的使用者&apos;%1&apos;已登出</translation>
    </message>
    <message>
        <location filename="../users/UserModel.cpp" line="671"/>
        <source>Add user &apos;%1&apos; to &apos;%2&apos;</source>
        <translation>將使用者&apos;%1&apos;新增到&apos;%2&apos;</translation>
    </message>
    <message>
        <location filename="../users/UserModel.cpp" line="700"/>
        <source>Remove user &apos;%1&apos; from &apos;%2&apos;</source>
        <translation>從&apos;%2&apos;中刪除使用者&apos;%1&apos;</translation>
    </message>
    <message>
        <location filename="../users/UserModel.cpp" line="769"/>
        <source>Change user &apos;%1&apos; password in &apos;%2&apos;</source>
        <translation>更改&apos;%2&apos;中使用者&apos;%1&apos;的密碼</translation>
    </message>
</context>
<context>
    <name>UserView</name>
    <message>
        <location filename="../Items/users/UserDialog.cpp" line="263"/>
        <source>Invalid number entered, Please try again!</source>
        <translation>輸入的數字無效,請重新輸入!</translation>
    </message>
    <message>
        <location filename="../Items/users/UserDialog.cpp" line="274"/>
        <source>Only numbers greater than the current user grade can be entered, Please try again!</source>
        <translation>只能輸入大於當前使用者等級的數字,請重新輸入!</translation>
    </message>
    <message>
        <location filename="../Items/users/UserView.cpp" line="227"/>
        <source>Name</source>
        <translation>名稱</translation>
    </message>
    <message>
        <location filename="../Items/users/UserView.cpp" line="228"/>
        <source>Password</source>
        <translation>密碼</translation>
    </message>
    <message>
        <location filename="../Items/users/UserView.cpp" line="229"/>
        <source>Group</source>
        <translation>使用者組</translation>
    </message>
    <message>
        <location filename="../Items/users/UserView.cpp" line="230"/>
        <source>Logoff Time(min)</source>
        <translation>登出時間(分鐘)</translation>
    </message>
    <message>
        <location filename="../Items/users/UserView.cpp" line="231"/>
        <source>User Grade</source>
        <translation>使用者等級</translation>
    </message>
</context>
<context>
    <name>VelScriptEngine</name>
    <message>
        <location filename="../script/VelScriptEngine.cpp" line="99"/>
        <source>script %1 error:Ln%2 </source>
        <translation>指令碼%1錯誤:第%2行 </translation>
    </message>
</context>
<context>
    <name>gcode::Bx300DownLoad</name>
    <message>
        <location filename="../Items/gcode/Bx300DownLoad.cpp" line="64"/>
        <source>DownLoad file does not exis</source>
        <translation>下載檔案不存在</translation>
    </message>
    <message>
        <location filename="../Items/gcode/Bx300DownLoad.cpp" line="68"/>
        <source>The downLoad file name cannot be sent</source>
        <translation>無法傳送下載檔名</translation>
    </message>
    <message>
        <location filename="../Items/gcode/Bx300DownLoad.cpp" line="77"/>
        <source>The downLoad file is too big</source>
        <translation>下載檔案過大</translation>
    </message>
    <message>
        <location filename="../Items/gcode/Bx300DownLoad.cpp" line="98"/>
        <source>Unable to connect to Plc</source>
        <translation>無法連線PLC</translation>
    </message>
    <message>
        <location filename="../Items/gcode/Bx300DownLoad.cpp" line="100"/>
        <source>DownLoad failed</source>
        <translation>下載失敗</translation>
    </message>
</context>
<context>
    <name>gcode::IpAddrDialog</name>
    <message>
        <location filename="../Items/gcode/IpAddrDialog.cpp" line="47"/>
        <location filename="../Items/gcode/IpAddrDialog.cpp" line="48"/>
        <source>download</source>
        <translation>下載</translation>
    </message>
    <message>
        <location filename="../Items/gcode/IpAddrDialog.cpp" line="49"/>
        <source>IP Address:</source>
        <translation>IP位址:</translation>
    </message>
    <message>
        <location filename="../Items/gcode/IpAddrDialog.cpp" line="50"/>
        <source>OK</source>
        <translation>確定</translation>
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
        <translation>路徑%1不存在!</translation>
    </message>
</context>
</TS>
