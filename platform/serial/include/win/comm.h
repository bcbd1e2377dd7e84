// Serial communications: the comm API on a handle from CreateFile("COMn"),
// and the port map that says which device each COMn is.
//
// A port is opened with CreateFile("COM3") or CreateFile("\\\\.\\COM3"); the
// name goes through the port map (below). The open is exclusive: a second
// open of the same device, from this process or another process of the
// session, fails with ERROR_ACCESS_DENIED, as a port held by another program
// does. ReadFile, WriteFile, GetOverlappedResult, CancelIo and
// FlushFileBuffers (waits until the output has left) work on the handle.
//
// How the line behaves:
//   - Reads follow COMMTIMEOUTS: interval MAXDWORD with both totals 0 returns
//     at once with what is queued; interval MAXDWORD with multiplier MAXDWORD
//     and a constant returns as soon as a byte is there, or after the constant;
//     otherwise the total and interval timeouts apply (all 0: wait for all).
//   - A write that the line holds back (flow control, a full line) ends after
//     the total write timeout with TRUE and the part written.
//   - WaitCommEvent: EV_RXCHAR is reported while the input queue holds bytes;
//     EV_CTS, EV_DSR, EV_RLSD and EV_RING when the line changes; EV_ERR for
//     framing, overrun and parity errors (parity only with fParity); EV_BREAK;
//     EV_TXEMPTY when the output has drained after a write. Events that happen
//     while no wait runs are kept for the next wait (SetCommMask clears them).
//     SetCommMask completes a pending wait with an empty mask. EV_RXFLAG,
//     EV_RX80FULL, EV_PERR and EV_EVENTn are accepted and never reported.
//   - Line errors come from the driver's counters; a line without counters (a
//     pseudo-terminal) reports none.
//   - A pseudo-terminal has no modem lines: EscapeCommFunction(SETDTR ...)
//     succeeds without effect and GetCommModemStatus reports 0.
//   - A line that goes away (adapter unplugged, the other end of a
//     pseudo-terminal closed) fails reads, writes and waits with
//     ERROR_BAD_COMMAND.
//   - SetCommState refuses, with ERROR_INVALID_PARAMETER and without changing
//     anything, what the line cannot do: 1.5 stop bits with 6 to 8 data bits,
//     2 stop bits with 5, data bits outside 5..8, DSR flow control or
//     sensitivity, DTR handshake, RTS toggle, RTS handshake without CTS output
//     flow, null stripping, error-character replacement, equal XON and XOFF
//     characters with XON/XOFF flow, and a baud rate the device cannot reach
//     within 2%. Rates need not be standard ones.
//
// The port map. COMn (n = 1..64) names:
//   1. the process's test mappings (<win/comm_testing.h>), else
//   2. the entry COMn of NORVALE_COMPORTS ("COM3=/dev/ttyUSB0;COM7=/dev/pts/4"),
//      else
//   3. the value COMn under HKLM\Hardware\DeviceMap\SerialComm (REG_SZ,
//      the device path).
// When none of these names any port, ports are discovered: the links under
// /dev/serial/by-id (in name order), then /dev/ttyUSB*, /dev/ttyACM* and the
// ttyS* ports that have a UART. A discovered device keeps its number: the
// numbers handed out are remembered under
// HKLM\Software\Norvale\Platform\SerialPorts (a value per device), and a new
// device takes the lowest number nobody has had. A device "fake:NAME" is the
// fake line NAME of this process (<win/comm_testing.h>).
#pragma once
#include <win/types.h>

#ifndef MAXDWORD
#define MAXDWORD 0xFFFFFFFFu
#endif

typedef struct _DCB {
  DWORD DCBlength;
  DWORD BaudRate;
  DWORD fBinary : 1;
  DWORD fParity : 1;
  DWORD fOutxCtsFlow : 1;
  DWORD fOutxDsrFlow : 1;
  DWORD fDtrControl : 2;
  DWORD fDsrSensitivity : 1;
  DWORD fTXContinueOnXoff : 1;
  DWORD fOutX : 1;
  DWORD fInX : 1;
  DWORD fErrorChar : 1;
  DWORD fNull : 1;
  DWORD fRtsControl : 2;
  DWORD fAbortOnError : 1;
  DWORD fDummy2 : 17;
  WORD wReserved;
  WORD XonLim;
  WORD XoffLim;
  BYTE ByteSize;
  BYTE Parity;
  BYTE StopBits;
  char XonChar;
  char XoffChar;
  char ErrorChar;
  char EofChar;
  char EvtChar;
  WORD wReserved1;
} DCB, *LPDCB;

typedef struct _COMMTIMEOUTS {
  DWORD ReadIntervalTimeout;
  DWORD ReadTotalTimeoutMultiplier;
  DWORD ReadTotalTimeoutConstant;
  DWORD WriteTotalTimeoutMultiplier;
  DWORD WriteTotalTimeoutConstant;
} COMMTIMEOUTS, *LPCOMMTIMEOUTS;

typedef struct _COMSTAT {
  DWORD fCtsHold : 1;
  DWORD fDsrHold : 1;
  DWORD fRlsdHold : 1;
  DWORD fXoffHold : 1;
  DWORD fXoffSent : 1;
  DWORD fEof : 1;
  DWORD fTxim : 1;
  DWORD fReserved : 25;
  DWORD cbInQue;
  DWORD cbOutQue;
} COMSTAT, *LPCOMSTAT;

typedef struct _COMMPROP {
  WORD wPacketLength;
  WORD wPacketVersion;
  DWORD dwServiceMask;
  DWORD dwReserved1;
  DWORD dwMaxTxQueue;
  DWORD dwMaxRxQueue;
  DWORD dwMaxBaud;
  DWORD dwProvSubType;
  DWORD dwProvCapabilities;
  DWORD dwSettableParams;
  DWORD dwSettableBaud;
  WORD wSettableData;
  WORD wSettableStopParity;
  DWORD dwCurrentTxQueue;
  DWORD dwCurrentRxQueue;
  DWORD dwProvSpec1;
  DWORD dwProvSpec2;
  WCHAR wcProvChar[1];
} COMMPROP, *LPCOMMPROP;

typedef struct _COMMCONFIG {
  DWORD dwSize;
  WORD wVersion;
  WORD wReserved;
  DCB dcb;
  DWORD dwProviderSubType;
  DWORD dwProviderOffset;
  DWORD dwProviderSize;
  WCHAR wcProviderData[1];
} COMMCONFIG, *LPCOMMCONFIG;

// Baud rates.
#define CBR_110 110
#define CBR_300 300
#define CBR_600 600
#define CBR_1200 1200
#define CBR_2400 2400
#define CBR_4800 4800
#define CBR_9600 9600
#define CBR_14400 14400
#define CBR_19200 19200
#define CBR_38400 38400
#define CBR_56000 56000
#define CBR_57600 57600
#define CBR_115200 115200
#define CBR_128000 128000
#define CBR_256000 256000

#define NOPARITY 0
#define ODDPARITY 1
#define EVENPARITY 2
#define MARKPARITY 3
#define SPACEPARITY 4

#define ONESTOPBIT 0
#define ONE5STOPBITS 1
#define TWOSTOPBITS 2

#define DTR_CONTROL_DISABLE 0x00
#define DTR_CONTROL_ENABLE 0x01
#define DTR_CONTROL_HANDSHAKE 0x02
#define RTS_CONTROL_DISABLE 0x00
#define RTS_CONTROL_ENABLE 0x01
#define RTS_CONTROL_HANDSHAKE 0x02
#define RTS_CONTROL_TOGGLE 0x03

// Comm events.
#define EV_RXCHAR 0x0001
#define EV_RXFLAG 0x0002
#define EV_TXEMPTY 0x0004
#define EV_CTS 0x0008
#define EV_DSR 0x0010
#define EV_RLSD 0x0020
#define EV_BREAK 0x0040
#define EV_ERR 0x0080
#define EV_RING 0x0100
#define EV_PERR 0x0200
#define EV_RX80FULL 0x0400
#define EV_EVENT1 0x0800
#define EV_EVENT2 0x1000

#define PURGE_TXABORT 0x0001
#define PURGE_RXABORT 0x0002
#define PURGE_TXCLEAR 0x0004
#define PURGE_RXCLEAR 0x0008

// Line errors (ClearCommError).
#define CE_RXOVER 0x0001
#define CE_OVERRUN 0x0002
#define CE_RXPARITY 0x0004
#define CE_FRAME 0x0008
#define CE_BREAK 0x0010
#define CE_TXFULL 0x0100
#define CE_PTO 0x0200
#define CE_IOE 0x0400
#define CE_DNS 0x0800
#define CE_OOP 0x1000
#define CE_MODE 0x8000

// EscapeCommFunction.
#define SETXOFF 1
#define SETXON 2
#define SETRTS 3
#define CLRRTS 4
#define SETDTR 5
#define CLRDTR 6
#define RESETDEV 7
#define SETBREAK 8
#define CLRBREAK 9

// GetCommModemStatus.
#define MS_CTS_ON 0x0010
#define MS_DSR_ON 0x0020
#define MS_RING_ON 0x0040
#define MS_RLSD_ON 0x0080

// GetCommProperties.
#define COMMPROP_INITIALIZED 0xE73CF52E
#define SP_SERIALCOMM 0x00000001
#define PST_UNSPECIFIED 0x00000000
#define PST_RS232 0x00000001
#define BAUD_075 0x00000001
#define BAUD_110 0x00000002
#define BAUD_134_5 0x00000004
#define BAUD_150 0x00000008
#define BAUD_300 0x00000010
#define BAUD_600 0x00000020
#define BAUD_1200 0x00000040
#define BAUD_1800 0x00000080
#define BAUD_2400 0x00000100
#define BAUD_4800 0x00000200
#define BAUD_7200 0x00000400
#define BAUD_9600 0x00000800
#define BAUD_14400 0x00001000
#define BAUD_19200 0x00002000
#define BAUD_38400 0x00004000
#define BAUD_56K 0x00008000
#define BAUD_128K 0x00010000
#define BAUD_115200 0x00020000
#define BAUD_57600 0x00040000
#define BAUD_USER 0x10000000
#define PCF_DTRDSR 0x0001
#define PCF_RTSCTS 0x0002
#define PCF_RLSD 0x0004
#define PCF_PARITY_CHECK 0x0008
#define PCF_XONXOFF 0x0010
#define PCF_SETXCHAR 0x0020
#define PCF_TOTALTIMEOUTS 0x0040
#define PCF_INTTIMEOUTS 0x0080
#define PCF_SPECIALCHARS 0x0100
#define PCF_16BITMODE 0x0200
#define SP_PARITY 0x0001
#define SP_BAUD 0x0002
#define SP_DATABITS 0x0004
#define SP_STOPBITS 0x0008
#define SP_HANDSHAKING 0x0010
#define SP_PARITY_CHECK 0x0020
#define SP_RLSD 0x0040
#define DATABITS_5 0x0001
#define DATABITS_6 0x0002
#define DATABITS_7 0x0004
#define DATABITS_8 0x0008
#define DATABITS_16 0x0010
#define DATABITS_16X 0x0020
#define STOPBITS_10 0x0001
#define STOPBITS_15 0x0002
#define STOPBITS_20 0x0004
#define PARITY_NONE 0x0100
#define PARITY_ODD 0x0200
#define PARITY_EVEN 0x0400
#define PARITY_MARK 0x0800
#define PARITY_SPACE 0x1000

extern "C" {
NVAPI BOOL WINAPI GetCommState(HANDLE hFile, LPDCB lpDCB);
NVAPI BOOL WINAPI SetCommState(HANDLE hFile, const DCB* lpDCB);
// The queue sizes are recorded (GetCommProperties reports them); the kernel's
// own buffers are used.
NVAPI BOOL WINAPI SetupComm(HANDLE hFile, DWORD dwInQueue, DWORD dwOutQueue);
NVAPI BOOL WINAPI GetCommTimeouts(HANDLE hFile, LPCOMMTIMEOUTS lpCommTimeouts);
NVAPI BOOL WINAPI SetCommTimeouts(HANDLE hFile, const COMMTIMEOUTS* lpCommTimeouts);
NVAPI BOOL WINAPI PurgeComm(HANDLE hFile, DWORD dwFlags);
NVAPI BOOL WINAPI EscapeCommFunction(HANDLE hFile, DWORD dwFunc);
NVAPI BOOL WINAPI SetCommBreak(HANDLE hFile);
NVAPI BOOL WINAPI ClearCommBreak(HANDLE hFile);
NVAPI BOOL WINAPI GetCommModemStatus(HANDLE hFile, LPDWORD lpModemStat);
NVAPI BOOL WINAPI GetCommMask(HANDLE hFile, LPDWORD lpEvtMask);
NVAPI BOOL WINAPI SetCommMask(HANDLE hFile, DWORD dwEvtMask);
// On an overlapped handle *lpEvtMask is written when the wait completes, so
// it must live until then.
NVAPI BOOL WINAPI WaitCommEvent(HANDLE hFile, LPDWORD lpEvtMask, LPOVERLAPPED lpOverlapped);
NVAPI BOOL WINAPI ClearCommError(HANDLE hFile, LPDWORD lpErrors, LPCOMSTAT lpStat);
NVAPI BOOL WINAPI GetCommProperties(HANDLE hFile, LPCOMMPROP lpCommProp);
// TRUE when the port map names the port and its device is there; the port
// is not opened, so a port in use still counts.
NVAPI BOOL WINAPI GetDefaultCommConfig(LPCSTR lpszName, LPCOMMCONFIG lpCC, LPDWORD lpdwSize);

// The device COMn maps to, copied into lpBuffer: its length, the size needed
// with the terminator when nSize is too small, or 0 (ERROR_FILE_NOT_FOUND)
// when the map does not name the port.
NVAPI DWORD WINAPI NvGetComPortDevice(int nPort, LPSTR lpBuffer, DWORD nSize);
}

#ifdef __cplusplus
#include <string>
#include <vector>
namespace nv {
struct ComPortInfo {
  int number = 0;      // n of COMn
  std::string device;  // a device path, or "fake:NAME"
  bool present = false;
};
// The mapped ports in ascending order, with whether each device is there.
NVAPI std::vector<ComPortInfo> ListComPorts();
}  // namespace nv
#endif
