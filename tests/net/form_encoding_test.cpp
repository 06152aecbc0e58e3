#include "net/http_client.h"

#include <gtest/gtest.h>

TEST(FormEncoding, KeepsOrderAndEscapesReservedCharacters) {
    const QByteArray body = net::encodeForm({{QStringLiteral("kode"), QStringLiteral("MIRAVESTA")},
                                             {QStringLiteral("p"), QStringLiteral("a&b=c #d")},
                                             {QStringLiteral("t"), QStringLiteral("Buku \u00e9")}});
    EXPECT_EQ(body, QByteArray("kode=MIRAVESTA&p=a%26b%3Dc%20%23d&t=Buku%20%C3%A9"));
}

TEST(Post, RefusesPlainHttp) {
    const net::HttpResult r = net::post(net::HttpRequest::form(QUrl(QStringLiteral("http://127.0.0.1:1/x"))));
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.body.isEmpty());
}
