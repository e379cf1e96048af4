// Operations of the KLX45R device library as the program imports them.
// Every operation but DllStarted answers a DeviceStatus; multi-byte record
// fields are little-endian, as the reader sends them.
#pragma once

#include <stdint.h>

#if defined(__GNUC__)
#define KLX45R_API __attribute__((visibility("default")))
#else
#define KLX45R_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef uint16_t DeviceStatus;

enum {
    dsOK = 0,
    dsInvalidParam = 1,
    dsInvalidCommand = 2,
    dsBadCrc = 3,
    dsTimeout = 4,
    dsInterfaceError = 5,
    dsDataError = 6
};

enum { KLX_SERIAL_BUFFER = 15, KLX_NAME_BUFFER = 64, KLX_PASSWORD_BUFFER = 32 };

#pragma pack(push, 1)

// Bytes 0..4 are the reader's own; byte 5 is the major, byte 6 the minor version.
typedef struct TReaderVersion {
    uint8_t Bytes[7];
} TReaderVersion;

// One channel's access configuration; times in tenths of a second, flags 0/1.
typedef struct TAccessConfig {
    uint8_t CheckOpposit;
    uint8_t CarSensor;
    uint8_t CarSensInv;
    uint8_t GateSens;
    uint8_t GateSensInv;
    uint8_t ResetByDc;
    uint8_t DelProcessed;
    uint8_t LockWhileAccess;
    uint8_t UseButton;
    uint16_t WaitTag;
    uint16_t CarWaitTime;
    uint16_t AccWaitTime;
    uint16_t GateWaitTime;
    uint16_t AccDefaultTime;
    uint8_t Reserved[4];
} TAccessConfig;

// IP addresses hold their octets in the order of the dotted text.
typedef struct NetworkConfigRecord {
    uint8_t ReaderIp[4];
    uint8_t GateIp[4];
    uint8_t NetMask[4];
    uint8_t HostIp[4];
    uint8_t PriDns[4];
    uint8_t SecDns[4];
    uint8_t Mac[6];
} NetworkConfigRecord;

// Configuration word of the channel's transceiver (bytes 0..14) and a marker.
typedef struct TRadioConfig {
    uint8_t Bytes[16];
} TRadioConfig;

typedef struct TTransactionRec {
    uint16_t Reserved0;
    uint8_t Channel;
    uint16_t Reserved3;
    uint16_t EventCode;
    uint16_t Year;
    uint8_t Month;
    uint8_t Day;
    uint8_t Hour;
    uint8_t Minute;
    uint8_t Second;
    uint32_t TagCode;
} TTransactionRec;

#pragma pack(pop)

#ifdef __cplusplus
static_assert(sizeof(TReaderVersion) == 7, "TReaderVersion is 7 bytes");
static_assert(sizeof(TAccessConfig) == 23, "TAccessConfig is 23 bytes");
static_assert(sizeof(NetworkConfigRecord) == 30, "NetworkConfigRecord is 30 bytes");
static_assert(sizeof(TRadioConfig) == 16, "TRadioConfig is 16 bytes");
static_assert(sizeof(TTransactionRec) >= 18, "TTransactionRec holds at least 18 bytes");
#endif

// Interface: 1 Ethernet, 0 RS-485.
KLX45R_API DeviceStatus DllStart(uint16_t ethernet);
KLX45R_API DeviceStatus DllStop(void);
// Non-zero while the library is started.
KLX45R_API uint16_t DllStarted(void);
// Addresses with the first octet of the dotted text in the top byte.
KLX45R_API DeviceStatus SetServerIp(uint32_t ip);
KLX45R_API DeviceStatus SetReaderIp(uint32_t ip);

KLX45R_API DeviceStatus GetDeviceMode(uint16_t addr, uint16_t* mode);
KLX45R_API DeviceStatus SetDeviceMode(uint16_t addr, uint16_t mode);
KLX45R_API DeviceStatus GetVersion(uint16_t addr, TReaderVersion* version);
// serial: room for KLX_SERIAL_BUFFER bytes.
KLX45R_API DeviceStatus ReadSerial(uint16_t addr, uint8_t* serial);
KLX45R_API DeviceStatus GetReaderAddr(uint8_t* addr);
KLX45R_API DeviceStatus SetReaderAddr(uint16_t addr, uint16_t newAddr);

KLX45R_API DeviceStatus GetRfChannelsStat(uint16_t addr, uint16_t* active1, uint16_t* active2,
                                          uint16_t* extra1, uint16_t* extra2);
KLX45R_API DeviceStatus GetTagMemTime(uint16_t addr, uint16_t ch, uint16_t* memTime);
KLX45R_API DeviceStatus GetDumping(uint16_t addr, uint16_t ch, uint16_t* dumping);
KLX45R_API DeviceStatus SetChannelActivity(uint16_t addr, uint16_t ch, uint16_t active);
KLX45R_API DeviceStatus SetTagMemTime(uint16_t addr, uint16_t ch, uint16_t memTime);
KLX45R_API DeviceStatus SetDumping(uint16_t addr, uint16_t ch, uint16_t dumping);
KLX45R_API DeviceStatus GetAccessConfig(uint16_t addr, uint16_t ch, TAccessConfig* config);
KLX45R_API DeviceStatus SetAccessConfig(uint16_t addr, uint16_t ch, const TAccessConfig* config);

KLX45R_API DeviceStatus ResetReaderParams(uint16_t addr);
// password: a KLX_PASSWORD_BUFFER-byte buffer; count: the password bytes and
// their terminating zero.
KLX45R_API DeviceStatus SetWebPassword(uint16_t addr, const uint8_t* password, uint16_t count);
KLX45R_API DeviceStatus ClearWebPassword(uint16_t addr);

// buffer: at least sizeof(NetworkConfigRecord) bytes.
KLX45R_API DeviceStatus GetNetworkConfig(uint16_t addr, void* buffer);
KLX45R_API DeviceStatus SetNetworkConfig(uint16_t addr, const NetworkConfigRecord* config,
                                         uint16_t length);
// buffer: KLX_NAME_BUFFER bytes, the name ended by a zero byte.
KLX45R_API DeviceStatus GetWebName(uint16_t addr, uint8_t* buffer);
// buffer: KLX_NAME_BUFFER bytes; count: the name bytes and their terminating zero.
KLX45R_API DeviceStatus SetWebName(uint16_t addr, const uint8_t* buffer, uint16_t count);

// Time word: weekday<<24 | hour<<16 | minute<<8 | second; date word: year<<16 | month<<8 | day.
KLX45R_API DeviceStatus GetDateTime(uint16_t addr, uint32_t* timeWord, uint32_t* dateWord);
KLX45R_API DeviceStatus SetDateTime(uint16_t addr, uint32_t timeWord, uint32_t dateWord);

// Bit 0 gate 1, bit 1 car 1, bit 2 gate 2, bit 3 car 2.
KLX45R_API DeviceStatus GetInputsState(uint16_t addr, uint16_t* state);

KLX45R_API DeviceStatus StartRadioTest(uint16_t addr, uint16_t ch, uint32_t etalonTag,
                                       uint32_t testTag);
KLX45R_API DeviceStatus StopRadioTest(uint16_t addr, uint16_t* ch, uint16_t* etalonCount,
                                      uint16_t* testCount);

KLX45R_API DeviceStatus GetRelayParams(uint16_t addr, uint16_t* active34, uint16_t* active12,
                                       uint16_t* time1, uint16_t* time2);
// time in tenths of a second.
KLX45R_API DeviceStatus SetRelayParams(uint16_t addr, uint16_t relay, uint32_t time);
KLX45R_API DeviceStatus SetRelayActivity(uint16_t addr, uint16_t active12, uint16_t active34);

KLX45R_API DeviceStatus GetRadioConfig(uint16_t addr, uint16_t ch, TRadioConfig* config);
KLX45R_API DeviceStatus SetRadioConfig(uint16_t addr, uint16_t ch, const TRadioConfig* config);

KLX45R_API DeviceStatus GetNumTags(uint16_t addr, uint16_t ch, uint16_t* count);

// EventCode 0 with status 0: nothing to deliver.
KLX45R_API DeviceStatus AskTransaction(uint16_t addr, TTransactionRec* transaction);
KLX45R_API DeviceStatus ClearTransactions(uint16_t addr);

#ifdef __cplusplus
}
#endif
