<?xml version="1.0" encoding="utf-8"?>
<application id="KVREG">
  <configuration>
    <version>1.0.0.0</version>
    <PartnerID>7</PartnerID>
    <UProductID>KVTEST</UProductID>
    <TProductID>KVTESTTIPS</TProductID>
    <program>KelvaneSuite</program>
    <brand>KelvaneSuiteTest</brand>
  </configuration>
</application>
