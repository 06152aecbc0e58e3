#pragma once

#include <QString>

// The service's addresses, fixed in the program; the host comes from net::serviceBaseUrl().
namespace endpoints {
inline const QString kUpdateCheck = QStringLiteral("/selvor_dev/apis/1_CEK_UPDATE.php");
inline const QString kBookRecord = QStringLiteral("/selvor_dev/apis/PC04_rev.php");
inline const QString kBookFolder = QStringLiteral("/pc/jqv/");
inline const QString kGetAnnotations = QStringLiteral("/selvor_dev/apis/31_GET_AN.php");
inline const QString kInsertAnnotations = QStringLiteral("/selvor_dev/apis/30_INSERT_AN.php");
inline const QString kSaveLastPage = QStringLiteral("/selvor_dev/apis/3_SIMPAN_HAL_TERAKHIR.php");
inline const QString kGetLastPage = QStringLiteral("/selvor_dev/apis/4_AMBIL_HAL_TERAKHIR.php");
inline const QString kReadingReport = QStringLiteral("/selvor_dev/apis/32_UPDATE_JAM_SELESAI.php");

// The partner this build is made for, sent as "idmitra" and "id_klien".
inline const QString kPartnerId = QStringLiteral("67");
} // namespace endpoints
