#ifndef HMIFUNCTIONTYPE_H
#define HMIFUNCTIONTYPE_H

// Storage functions of the panel: what UtilsHelper::HMIFunctionPath resolves.
enum HMIFunctionType : int {
    HMIFunction_LocalLog = 0,        // log database on the local flash
    HMIFunction_SdCardLog = 1,       // log database on the SD card
    HMIFunction_UDiskLog = 2,        // log database on the USB disk
    HMIFunction_OperationRecord = 4, // operation-record database
    HMIFunction_PrintPages = 5,      // pages waiting for the printer
    HMIFunction_DataDirectory = 7,   // retained data, screenshots
    HMIFunction_DataRecordExport = 8,// sub-path of exported data records
    HMIFunction_SystemLog = 9,       // system-log folder
    HMIFunction_LogExport = 10       // sub-path of exported logs
};

#endif
