// A tag-access library that does not start: every call fails.
#include "VelTagAccess.h"

// Answers the tag-access calls with fixed results for a library whose start failed: connects give
// a zero handle, the other calls that can fail give an error code, and no state is kept between
// calls.
int InitializeCommunication()
{
    return VelInitFailed;
}

void ExitCommunication()
{
}

VelHandle ConnectToDeviceWithTimeout(const char *, int, int, int *error)
{
    // A caller may pass a null error pointer; the zero handle alone then tells of the failure.
    if (error)
        *error = VelNotInitialized;
    return 0;
}

VelHandle ConnectToDeviceWithVerification(const char *, int, int, const char *, const char *, int *error)
{
    if (error)
        *error = VelNotInitialized;
    return 0;
}

int DisconnectFromDevice(VelHandle)
{
    return VelBadHandle;
}

int MeasureTags(VelHandle, const char *const *, int, int *)
{
    return VelNotInitialized;
}

VelListHandle DefineTagList(VelHandle, const char *const *, int, int, int, int *error)
{
    if (error)
        *error = VelNotInitialized;
    return 0;
}

int ReadTagListValue(VelListHandle, const VelTagValue **, int *, int)
{
    return VelNotInitialized;
}

int GetNoAccessTags(VelListHandle, const char *const **)
{
    // Counts no refused names and leaves the caller's pointer as it was.
    return 0;
}

int WriteTagsValue(VelHandle, const char *const *, int, const char *const *, const int *)
{
    return VelNotInitialized;
}

int DeleteTagList(VelListHandle)
{
    return VelBadHandle;
}
