#pragma once
// The one AutoCAD release the host stands for and the loader is built for:
// R17.1, 64-bit, whose module folder is "Sys17x64". The product key, ACADVER
// and the loader's module folder all follow these.
#define ZK_ACAD_RELEASE_MAJOR 17
#define ZK_ACAD_RELEASE_MINOR 1
#define ZK_ACAD_RELEASE_KEY L"R17.1"
#define ZK_ACAD_PRODUCT L"ACAD-6001:804"
#define ZK_ACAD_PRODUCT_KEY L"Software\\Autodesk\\AutoCAD\\R17.1\\ACAD-6001:804"
#define ZK_ACAD_MODULE_FOLDER L"Sys17x64"
// ACADVER of the release; the environment value ZK_ACADVER replaces it (so
// tests can stand for 16.0s or 16.1s).
#define ZK_ACADVER_DEFAULT L"17.1s (LMS Tech)"
