  // 실시간 체결(AUTO3A)
  TRequestAUTO3A = class(TRequest)
  private
    FCode: string;
  protected
  public
    constructor Create(const AReqJO:TJsonObject; const AResponseEvent:TRequestResponseEvent = nil); overload;
    constructor Create(
      const ACode: string;
      const AResponseEvent: TRequestResponseEvent = nil); overload;

    procedure PrepareRequest; override;
    procedure ProcessResponse; override;
    procedure ProcessError(
      const AErrorCode: Integer;
      const AMsg: string); override;

    property Code: string read FCode write FCode;
  end;

implementation

// 실시간 체결
{ TRequestAUTO3A}

constructor TRequestAUTO3A.Create(const AReqJO:TJsonObject; const AResponseEvent:TRequestResponseEvent = nil);
begin
  inherited Create;

  FDSOId := ''; 
  FOnRequestResponse := AResponseEvent;
  FReqJO.Assign(AReqJO);
  // 
  FCode := FReqJO.S['code']; // 종목코드, code, code, string, 6, 0, 0, 0, 0;
end;

constructor TRequestAUTO3A.Create(
  const ACode: string;
  const AResponseEvent: TRequestResponseEvent = nil);
begin
  inherited Create;

  FDSOId := ''; 
  FOnRequestResponse := AResponseEvent;
  //
  FCode := ACode; // 종목코드, code, code, string, 6, 0, 0, 0, 0;
  // 
  FReqJO.S['code'] := FCode; // 종목코드, code, code, string, 6, 0, 0, 0, 0;
end;

procedure TRequestAUTO3A.PrepareRequest;
begin
  QuorelApi.SetTRFieldString(FDSOId, 'InBlock1', 'code', FCode);
end;

procedure TRequestAUTO3A.ProcessResponse;
var
  I: Integer;
  LRowCount: Integer;
  LJA: TJsonArray;
  LJO: TJsonObject;
begin
  LJA := TJsonUtil.GetJA(FRespJO, 'OutBlock1');
  LRowCount := 1;
  for I := 0 to LRowCount - 1 do
  begin
    LJO := TJsonObject.Create;
    UpdateJOInteger(LJO, FDSOId, 'OutBlock1', 'price', I); // 체결가, price, price, long, 10, 0, 0, 0, 0;
    UpdateJOInteger(LJO, FDSOId, 'OutBlock1', 'side', I); // 체결구분, side, side, short, 1, 0, 7, 0, 0;
    LJA.Add(LJO);
  end;


  FIsReqDone := True;
  FNextReqId := -1;
  DoResponse;
end;

procedure TRequestAUTO3A.ProcessError(
  const AErrorCode: Integer;
  const AMsg: string);
begin
  inherited;
end;
