/* The Logger's client library: how a program of this computer logs events to
 * a running Logger. Find the Logger's intake window, register a port name
 * once, then send each event; every call is synchronous and returns once the
 * Logger has taken (or refused) it.
 *
 *   WORD port = LoggerRegisterPort("My Tool");
 *   if (port) LoggerSendEvent(port, 3, "connected", __FILE__, __LINE__);
 */
#ifndef LOGGER_CLIENT_H
#define LOGGER_CLIENT_H

#include <win/types.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The running Logger's intake window, or NULL when no Logger runs. */
__attribute__((visibility("default"))) HWND LoggerFindWindow(void);
/* The port id of the name (the same for the name in any letter case), or 0
 * when no Logger runs or it could not read the name. */
__attribute__((visibility("default"))) WORD LoggerRegisterPort(const char* name);
/* TRUE when the Logger took the event; FALSE when no Logger runs or the port
 * id is not one it gave out. Texts longer than the record's fields are cut. */
__attribute__((visibility("default"))) BOOL LoggerSendEvent(WORD portId, BYTE level, const char* text,
                                                            const char* fileName, WORD line);
/* The raw send: `size` bytes of a record as WM_COPYDATA with the given dwData. */
__attribute__((visibility("default"))) BOOL LoggerSendRecord(ULONG_PTR dwData, const void* record, DWORD size);

#ifdef __cplusplus
}
#endif

#endif
